"""The recordings of speech, their split by speaker, and the places where an utterance begins in them."""

import subprocess
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

import numpy as np
from scipy import ndimage

from detector import BLOCKS_PER_SECOND, BUILD

RATE = 16000
BLOCK = RATE // BLOCKS_PER_SECOND

PROMPTS = Path("/usr/share/asterisk/sounds")
SYLLABLES = Path("/usr/share/klettres")
DECODED = BUILD / "model/speech"

# A folder counts as one speaker.
TRAINING_PROMPTS = ("en_US_f_Allison", "es_MX_f_Allison", "it_IT_m_Carlo", "ru_RU_f_IvrvoiceRU")
TRAINING_SYLLABLES = ("ar", "cs", "da", "en", "es", "fr", "he", "hu", "it", "lt", "ml", "nb", "nds", "pt_BR", "ru",
                      "tn")
HELD_OUT_PROMPTS = ("fr_CA_f_June",)
HELD_OUT_SYLLABLES = ("de", "en_GB", "nl", "uk")
NOT_SPEECH = ("silence/*", "beep*", "*-2tone.*", "confbridge-join.*", "confbridge-leave.*", "tt-monkeys.*")

# A block is speech within this distance of the recording's loudest, and clear of the recording's own noise.
SPEECH_RANGE_DB = 30
NOISE_MARGIN_DB = 10
# An utterance ends at a longer pause. One that is shorter or fainter than this is a click or a breath.
PAUSE_BLOCKS = 7
SHORTEST_UTTERANCE_BLOCKS = 12
FAINTEST_UTTERANCE_DB = 12


@dataclass
class Utterance:
    """Samples `start` to `end` of a recording are speech without a pause."""

    recording: np.ndarray
    start: int
    end: int


class Corpus:
    """Draws connected speech and single syllables equally often, and within each every speaker equally often."""

    def __init__(self, prompt_speakers, syllable_speakers):
        with ThreadPoolExecutor(4) as pool:
            self._groups = [list(pool.map(_utterances_of, [root / name for name in names]))
                            for root, names in ((PROMPTS, prompt_speakers), (SYLLABLES, syllable_speakers))]

    def draw(self, rng):
        speakers = self._groups[rng.integers(len(self._groups))]
        utterances = speakers[rng.integers(len(speakers))]
        return utterances[rng.integers(len(utterances))]


def training_corpus():
    return Corpus(TRAINING_PROMPTS, TRAINING_SYLLABLES)


def held_out_corpus():
    return Corpus(HELD_OUT_PROMPTS, HELD_OUT_SYLLABLES)


def block_levels_db(signal, block):
    blocks = signal[:len(signal) // block * block].reshape(-1, block)
    return 10 * np.log10(np.mean(np.square(blocks), axis=1) + 1e-12)


def _utterances_of(folder):
    decoded = DECODED / folder.name
    if not decoded.exists():
        _decode(folder, decoded)
    recordings = [np.fromfile(path, np.float32) for path in sorted(decoded.iterdir()) if path.stat().st_size]
    return [utterance for recording in recordings for utterance in _find_utterances(recording)]


def _decode(folder, destination, files_per_call=100):
    sources = sorted(path for path in folder.rglob("*")
                     if path.suffix in (".g722", ".ogg") and not any(map(path.match, NOT_SPEECH)))
    partial = destination.with_suffix(".partial")
    partial.mkdir(parents=True, exist_ok=True)
    for first in range(0, len(sources), files_per_call):
        inputs, outputs = [], []
        for index, source in enumerate(sources[first:first + files_per_call]):
            inputs += ["-i", source]
            outputs += ["-map", f"{index}:a", *f"-ac 1 -ar {RATE} -f f32le".split(), partial / f"{first + index:04}"]
        subprocess.run(["ffmpeg", "-nostdin", "-y", "-v", "error", *inputs, *outputs], check=True)
    partial.rename(destination)


def _find_utterances(recording):
    levels = block_levels_db(recording - recording.mean(), BLOCK)
    threshold = max(levels.max() - SPEECH_RANGE_DB, np.percentile(levels, 5) + NOISE_MARGIN_DB)
    loud = np.pad(levels > threshold, PAUSE_BLOCKS)
    runs, _ = ndimage.label(ndimage.binary_closing(loud, np.ones(PAUSE_BLOCKS))[PAUSE_BLOCKS:-PAUSE_BLOCKS])
    faintest = levels.max() - FAINTEST_UTTERANCE_DB
    return [Utterance(recording, run.start * BLOCK, run.stop * BLOCK) for (run,) in ndimage.find_objects(runs)
            if len(levels[run]) >= SHORTEST_UTTERANCE_BLOCKS and levels[run].max() > faintest]
