"""Small tools for making and shaping signals. Full scale is 1, and times are in seconds."""

import numpy as np
from scipy import fft


def from_db(db):
    return 10 ** (db / 20)


def rms(signal):
    return np.sqrt(np.mean(np.square(signal)) + 1e-20)


def at_level(signal, dbfs):
    return signal * (from_db(dbfs) / rms(signal))


def log_uniform(rng, low, high):
    return np.exp(rng.uniform(np.log(low), np.log(high)))


def white(rng, length):
    return rng.standard_normal(length, np.float32)


def times(length, rate):
    return np.arange(length, dtype=np.float32) / rate


def wander(rng, length, knots):
    """A random curve of about unit size that changes course `knots` times."""
    return np.interp(np.linspace(0, knots, length), np.arange(knots + 1), rng.standard_normal(knots + 1))


def add_at(signal, start, addition):
    """Adds in place what fits."""
    part = signal[start:start + len(addition)]
    part += addition[:len(part)]


def filtered(signal, rate, response, padding=0):
    """Applies a response, a function of frequency, without a shift in phase. The ends wrap round, past `padding`."""
    length = fft.next_fast_len(len(signal) + padding, real=True)
    frequencies = np.maximum(fft.rfftfreq(length, 1 / rate), 1).astype(np.float32)
    return fft.irfft(fft.rfft(signal, length) * response(frequencies), length)[:len(signal)]


def low_pass(frequencies, corner, order):
    return (1 + (frequencies / corner) ** (2 * order)) ** -0.5


def high_pass(frequencies, corner, order):
    return low_pass(1 / frequencies, 1 / corner, order)


def random_response(rng, depth_db):
    """A response that wanders by about `depth_db` over the octaves."""
    knots = np.linspace(np.log(40), np.log(10000), rng.integers(3, 16))
    gains = from_db(rng.normal(0, depth_db, len(knots)))
    return lambda frequencies: np.interp(np.log(frequencies), knots, gains).astype(np.float32)


def reverberated(rng, signal, rate):
    """The signal as a random room returns it."""
    decay_time = rng.uniform(0.1, 0.8)
    length = int(decay_time * rate)
    response = white(rng, length) * from_db(-60 * times(length, rate) / decay_time)
    response *= from_db(rng.uniform(-15, 5)) / np.linalg.norm(response)
    response[0] = 1
    size = fft.next_fast_len(len(signal) + length, real=True)
    return fft.irfft(fft.rfft(signal, size) * fft.rfft(response, size), size)[:len(signal)]
