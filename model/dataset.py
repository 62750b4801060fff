"""The training set: clips turned into the detector's own spectra, in batches that are kept under build/."""

from dataclasses import dataclass
from functools import partial
from multiprocessing import Pool
from os import sched_getaffinity

import numpy as np

import clips
import detector
import speech

FOLDER = detector.BUILD / "model/batches"
CLIPS_PER_BATCH = 16
# A step of training takes one batch for each worker. These have the same length, so that no worker waits.
WORKERS = 4
# Most of what is to be learnt happens round the onset, so most clips are short.
CLIP_BLOCKS = (60, 60, 60, 100, 100, 201)
RATE_SHARES = (0.4, 0.3, 0.3)

# The mask is learnt in bands of four bins; the last bin joins the last band.
BAND_WIDTH = 4
BANDS = detector.BINS // BAND_WIDTH

# One standard deviation of a bin's log power is worth this much as a feature.
FEATURE_DEVIATION = 2048


@dataclass
class Batch:
    spectra: np.ndarray  # [clip][frame][bin]
    speech_shares: np.ndarray  # [clip][frame][band]: how much of the power is speech, out of 255.
    onsets: np.ndarray  # [clip], in seconds; infinite for noise alone.
    fades: np.ndarray  # [clip]: how long, in seconds, the speech has been faint before its onset.


def generate(batch_count, seed):
    FOLDER.mkdir(parents=True, exist_ok=True)
    corpus = speech.training_corpus()
    # Each batch has its own seed, so the data is the same however many processes make it.
    with Pool(len(sched_getaffinity(0)), _adopt_corpus, (corpus,)) as pool:
        pool.map(partial(_write_batch, seed), range(batch_count), chunksize=8)


def load(number):
    with np.load(FOLDER / f"{number}.npz") as arrays:
        return Batch(**arrays)


def normalisation(batch_count=100):
    """The mean and the scale of every bin, as the model file holds them."""
    spectra = np.concatenate([load(number).spectra.reshape(-1, detector.BINS) for number in range(batch_count)])
    scale_q15 = 32768 * FEATURE_DEVIATION / spectra.std(axis=0)
    return np.rint(spectra.mean(axis=0)).astype(np.int16), np.rint(scale_q15).astype(np.int16)


_corpus = None


def _adopt_corpus(corpus):
    global _corpus
    _corpus = corpus


def _write_batch(seed, number):
    rng = np.random.default_rng((seed, number))
    blocks = CLIP_BLOCKS[number // WORKERS % len(CLIP_BLOCKS)]
    rates = rng.choice(detector.RATES, CLIPS_PER_BATCH, p=RATE_SHARES)
    examples = [_example(clips.training_clip(rng, _corpus, int(rate), blocks)) for rate in rates]
    np.savez(FOLDER / f"{number}.npz", **vars(Batch(*map(np.array, zip(*examples)))))


def _example(clip):
    speech_power, noise_power = (_band_power(part, clip.rate) for part in (clip.speech, clip.noise))
    share = speech_power / (speech_power + noise_power + 1)
    spectra = detector.log_power(clip.mixture(), clip.rate)
    return spectra, np.rint(255 * share).astype(np.uint8), clip.onset, clip.fade


def _band_power(signal, rate):
    decibels = detector.log_power(signal, rate)[:, :-1] / np.float32(detector.LOG_POWER_PER_DB)
    return np.exp(decibels * (np.log(10) / 10)).reshape(-1, BANDS, BAND_WIDTH).sum(axis=2)
