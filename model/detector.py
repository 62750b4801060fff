"""The shipped detector's code, called through bindings.cpp."""

import ctypes
from pathlib import Path

import numpy as np

BUILD = Path(__file__).resolve().parents[1] / "build"

RATES = (16000, 44100, 48000)
BLOCKS_PER_SECOND = 100
BINS = 257
LOG_POWER_PER_DB = 512 * np.log(10) / 10
FEATURE_LIMIT = 8192

# The default decision: a voice frame has 30 of bins 4 to 127 above 1500 in Q14, and 7 frames are never counted.
VOICE_BINS = range(4, 128)
VOICE_BIN_COUNT = 30
VOICE_LEVEL = 1500 / 16384
UNCOUNTED_FRAMES = 7

_library = ctypes.CDLL(str(BUILD / "native/model/libqel_voice_bindings.so"))
_int16s = np.ctypeslib.ndpointer(np.int16, flags="C_CONTIGUOUS")
_library.log_power.argtypes = (_int16s, ctypes.c_uint32, ctypes.c_uint32, _int16s)
_library.normalise.argtypes = (_int16s, ctypes.c_uint32, _int16s, _int16s)
_library.blocks_until_settled.argtypes = (ctypes.c_char_p, _int16s, ctypes.c_uint32, ctypes.c_uint32)


def log_power(signal, rate):
    """The spectra of a signal whose full scale is 1. Frame n covers blocks n and n + 1."""
    blocks = len(signal) * BLOCKS_PER_SECOND // rate
    spectra = np.empty((blocks - 1, BINS), np.int16)
    _library.log_power(_to_samples(signal), blocks, rate, spectra)
    return spectra


def normalise(spectra, mean, scale):
    """The network's input for these spectra."""
    features = spectra.astype(np.int16, order="C")
    _library.normalise(features, features.size // BINS, mean, scale)
    return features


def settling_time(model, signal, rate):
    """The time in seconds at which a model file's detector settles on voice; infinite if it never does."""
    blocks = _library.blocks_until_settled(model, _to_samples(signal), len(signal) * BLOCKS_PER_SECOND // rate, rate)
    return blocks / BLOCKS_PER_SECOND if blocks else np.inf


def _to_samples(signal):
    return np.clip(np.rint(signal * 32768), -32768, 32767).astype(np.int16)
