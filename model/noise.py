"""Synthesised noises. Each takes a random generator, a length and a rate, and comes at an arbitrary level."""

import numpy as np
from scipy import fft

from signals import (add_at, at_level, filtered, from_db, high_pass, log_uniform, low_pass, random_response,
                     reverberated, times, wander, white)


def white_noise(rng, length, _rate):
    return white(rng, length)


def pink_noise(rng, length, rate):
    return _sloping(rng, length, rate, 0.5)


def brown_noise(rng, length, rate):
    return _sloping(rng, length, rate, 1)


def coloured_noise(rng, length, rate):
    return filtered(_sloping(rng, length, rate, rng.uniform(-0.5, 1.3)), rate, random_response(rng, 9))


def mains_hum(rng, length, rate):
    mains = rng.choice((50, 60)) * rng.choice((1, 1, 2)) * rng.normal(1, 0.003)
    return _over_floor(rng, _harmonics(rng, length, rate, mains, int(log_uniform(rng, 1, 100))), rate, 10)


def fan(rng, length, rate):
    corner, order = log_uniform(rng, 150, 4000), rng.choice((0.5, 1, 2, 4))
    air = filtered(white(rng, length), rate, lambda f: low_pass(f, corner, order))
    if rng.random() < 0.4:  # The resonances of a housing.
        air = filtered(air, rate, random_response(rng, 6))
    blades = _harmonics(rng, length, rate, log_uniform(rng, 30, 500), int(log_uniform(rng, 1, 16)), 0.025)
    beat = 1 + rng.uniform(0, 0.75) ** 2 * np.sin(2 * np.pi * log_uniform(rng, 0.5, 50) * times(length, rate))
    blades = at_level(blades, rng.uniform(-20, 12))
    return beat * at_level(air, 0) + blades * (beat if rng.random() < 0.5 else 1)


def typing(rng, length, rate):
    keys = [_click(rng, rate, decay) for decay in log_uniform(rng, 0.001, 0.02) * rng.uniform(0.7, 1.4, 3)]
    keys = keys[:rng.integers(1, 4)]
    interval, release_gain = log_uniform(rng, 0.07, 0.5), rng.choice((0, 0, 0.3, 0.7))
    clicks = np.zeros(length, np.float32)
    moment = rng.uniform(0, 0.6) * rng.random() * length / rate
    while moment < length / rate:
        key = keys[rng.integers(len(keys))] * from_db(rng.uniform(-12, 0))
        add_at(clicks, int(moment * rate), key)
        add_at(clicks, int((moment + rng.uniform(0.03, 0.12)) * rate), release_gain * key)
        moment += 0.02 + rng.gamma(3, interval / 3)
    return _over_floor(rng, clicks, rate, 0)


def knocks(rng, length, rate):
    """Doors, footsteps and things put down on a desk."""
    events = np.zeros(length, np.float32)
    for _ in range(rng.integers(1, 5)):
        add_at(events, rng.integers(length), _click(rng, rate, log_uniform(rng, 0.004, 0.07)))
    return _over_floor(rng, reverberated(rng, events, rate) if rng.random() < 0.5 else events, rate, 0)


def gusts(rng, length, rate):
    """Wind, traffic and rustling."""
    knots = 1 + int(log_uniform(rng, 0.5, 10) * length / rate)
    return coloured_noise(rng, length, rate) * from_db(rng.uniform(1, 6) * wander(rng, length, knots))


def machine(rng, length, rate):
    motor = _harmonics(rng, length, rate, log_uniform(rng, 25, 3000), int(log_uniform(rng, 1, 30)), 0.015)
    return _over_floor(rng, motor, rate, 0)


def beeps(rng, length, rate):
    tone = _harmonics(rng, length, rate, log_uniform(rng, 400, 4000), rng.integers(1, 4))
    sounding = (times(length, rate) / rng.uniform(0.2, 1.5) + rng.random()) % 1 < rng.uniform(0.1, 0.6)
    return _over_floor(rng, tone * sounding, rate, 0)


def _sloping(rng, length, rate, exponent):
    corner = log_uniform(rng, 2, 100)
    return filtered(white(rng, length), rate, lambda f: np.maximum(f, corner) ** -exponent)


def _harmonics(rng, length, rate, fundamental, count, unsteadiness=0):
    orders = np.arange(1, count + 1, rng.choice((1, 1, 2)))
    orders = orders[orders * fundamental < rate / 2]
    gains = orders ** -rng.uniform(0, 2) * from_db(rng.normal(0, rng.uniform(0, 8), len(orders)))
    # Equal phases make a buzz of sharp pulses, random ones a smooth drone.
    phases = rng.choice((0, 1)) * rng.random(len(orders)) + rng.choice((0, 0.25))
    spectrum = np.zeros(2049, np.complex64)
    spectrum[orders] = gains * np.exp(2j * np.pi * phases)
    period = fft.irfft(spectrum)
    wobble = rng.choice((0, unsteadiness)) * rng.random() * wander(rng, length, 1 + rng.integers(8) * length // rate)
    position = (np.cumsum(1 + wobble) * (fundamental / rate) + rng.random()) % 1 * len(period)
    return np.interp(position, np.arange(len(period) + 1), np.append(period, period[0]))


def _click(rng, rate, decay):
    """A burst of noise and a few ringing modes, all of which die away with a time constant near `decay`."""
    length = int((rng.uniform(2, 8) * decay + 0.002) * rate)
    elapsed = times(length, rate)
    click = white(rng, length)
    if rng.random() < 0.75:
        low = log_uniform(rng, 50, 3000)
        high, order = low * log_uniform(rng, 2, 40), rng.choice((1, 2, 4))
        click = filtered(click, rate, lambda f: high_pass(f, low, order) * low_pass(f, high, order))
    click = at_level(click, 0) * np.exp(-elapsed / decay)
    for _ in range(rng.choice((0, 0, 1, 1, 2, 4))):
        mode = np.sin(2 * np.pi * log_uniform(rng, 70, 6000) * elapsed)
        click += from_db(rng.uniform(-10, 15)) * mode * np.exp(-elapsed / (decay * log_uniform(rng, 0.7, 3)))
    return click


def _over_floor(rng, signal, rate, least_margin_db):
    """Mostly adds a quieter steady noise; what is left has digital silence in its gaps."""
    if rng.random() < 0.2:
        return signal
    floor = _sloping(rng, len(signal), rate, rng.choice((0, 0, 0.5, 1)))
    return at_level(signal, 0) + at_level(floor, -rng.uniform(least_margin_db, 45))
