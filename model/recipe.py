"""Makes the data, trains, quantises, writes voice_model.bin and prints its evaluation. Run through model/train."""

import sys
from pathlib import Path

import dataset
import evaluation
import quantisation
import training

MODEL_FILE = Path(__file__).with_name("voice_model.bin")
BATCHES = 9600
EPOCHS = 6
DATA_SEED, TRAINING_SEED, EVALUATION_SEED = 1, 2, 3


def make_model():
    print(f"Making {BATCHES * dataset.CLIPS_PER_BATCH} clips", flush=True)
    dataset.generate(BATCHES, DATA_SEED)
    mean, scale = dataset.normalisation()
    network = training.train(BATCHES, EPOCHS, mean, scale, TRAINING_SEED)
    return quantisation.quantise(network, mean, scale)


def main(arguments):
    if arguments not in ([], ["--evaluate-only"]):
        return "usage: model/train [--evaluate-only]"
    if not arguments:
        MODEL_FILE.write_bytes(make_model())
    return 0 if evaluation.evaluate(MODEL_FILE.read_bytes(), EVALUATION_SEED) else "The model misses a target."


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
