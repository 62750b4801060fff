"""Clips of speech and noise: plain ones for evaluation, and widely varied ones for training."""

from dataclasses import dataclass

import numpy as np
from scipy import fft, signal as dsp

import noise
import speech
from detector import BLOCKS_PER_SECOND
from signals import (add_at, at_level, filtered, from_db, high_pass, log_uniform, low_pass, random_response,
                     reverberated, times, wander, white)

PLAIN_NOISES = (noise.white_noise, noise.pink_noise, noise.brown_noise, noise.mains_hum, noise.fan, noise.typing)
TRAINING_NOISE_SHARES = {
    noise.white_noise: 0.09, noise.pink_noise: 0.09, noise.brown_noise: 0.05, noise.coloured_noise: 0.07,
    noise.mains_hum: 0.11, noise.fan: 0.19, noise.typing: 0.24, noise.knocks: 0.05, noise.gusts: 0.05,
    noise.machine: 0.04, noise.beeps: 0.02,
}

# So much of a recording is kept before the onset, and faded in.
LEAD_IN = 0.03
# A telephone line's band, how wide its edges are at 120 dB of attenuation, and how steep a random one's edges fall.
TELEPHONE_BAND = (300, 3400)
TELEPHONE_EDGE = 400
BAND_ORDER = 30


@dataclass
class Clip:
    speech: np.ndarray
    noise: np.ndarray
    rate: int
    onset: float = np.inf
    # How long the speech has been fading in when it reaches the onset, within 10 dB of its level.
    fade: float = 0.0

    def mixture(self):
        return self.speech + self.noise

    def through(self, channel):
        """The clip with speech and noise alike through a linear channel, a function of a signal."""
        return Clip(channel(self.speech), channel(self.noise), self.rate, self.onset, self.fade)


def plain_speech_clip(rng, corpus, rate, make_noise):
    """Two seconds with speech at -38 to -20 dBFS that starts 0.3 to 1.2 s in, 5 to 30 dB above the noise."""
    length, onset, level = 2 * rate, rng.uniform(0.3, 1.2), rng.uniform(-38, -20)
    utterance = corpus.draw(rng)
    voice = _place(_excerpt(utterance.recording, utterance.start, 2 - onset), onset, length, rate, speed=1)
    background = at_level(make_noise(rng, length, rate), level - rng.uniform(5, 30))
    return Clip(_at_active_level(voice, rate, level), background, rate, onset)


def telephone_speech_clip(rng, corpus, rate, make_noise):
    """A plain clip of speech whose mixture then comes through a telephone line."""
    return plain_speech_clip(rng, corpus, rate, make_noise).through(lambda part: _through_telephone(part, rate))


def plain_noise_clip(rng, rate, make_noise):
    """Two seconds of noise at -65 to -30 dBFS."""
    return Clip(np.zeros(2 * rate), at_level(make_noise(rng, 2 * rate, rate), rng.uniform(-65, -30)), rate)


def training_clip(rng, corpus, rate, blocks):
    clip = _training_clip(rng, corpus, rate, blocks * rate // BLOCKS_PER_SECOND)
    if rng.random() < 0.1:  # A telephone line, or another narrow channel.
        low, high = rng.uniform(250, 350), rng.uniform(3200, 3600)
        return clip.through(lambda part: _through_band(part, rate, low, high))
    return clip


def _training_clip(rng, corpus, rate, length):
    background = _varied_noise(rng, length, rate)
    if rng.random() < 0.25:
        return Clip(np.zeros(length), at_level(background, rng.uniform(-80, -20)), rate)
    # Some people are already talking when the stream starts.
    onset = 0 if rng.random() < 0.06 else rng.uniform(0.25, 1) * (length / rate - 0.2)
    level = rng.uniform(-48, -14)
    margin = rng.uniform(0, 30) if rng.random() < 0.85 else rng.uniform(30, 70)
    voice = _at_active_level(_varied_speech(rng, corpus.draw(rng), onset, length, rate), rate, level)
    fade = 0.0
    if onset and rng.random() < 0.1:  # Somebody who comes nearer, or a gain that is turned up.
        voice, fade = _faded_in(rng, voice, onset, length / rate - 0.2 - onset, rate)
    return Clip(voice, at_level(background, level - margin), rate, onset + fade, fade)


def _faded_in(rng, voice, start, longest_fade, rate):
    """Speech that rises evenly in decibels from 20 to 30 dB down over 0.1 to 1 s, and how long it takes to come
    within 10 dB of its level, at most `longest_fade`."""
    depth = rng.uniform(20, 30)
    longest_ramp = min(1, longest_fade / (1 - 10 / depth))
    if longest_ramp < 0.1:
        return voice, 0.0
    ramp = rng.uniform(0.1, longest_ramp)
    progress = np.clip((times(len(voice), rate) - start) / ramp, 0, 1)
    return voice * from_db(depth * (progress - 1)).astype(np.float32), ramp * (1 - 10 / depth)


def _varied_noise(rng, length, rate):
    kinds, shares = zip(*TRAINING_NOISE_SHARES.items())
    layers = rng.choice(kinds, rng.choice((1, 1, 1, 2)), p=shares)
    background = sum(at_level(make(rng, length, rate), rng.uniform(-15, 0)) for make in layers)
    if rng.random() < 0.1:
        background = reverberated(rng, background, rate)
    if rng.random() < 0.1:
        background = _through_microphone(rng, background, rate)
    if rng.random() < 0.18:
        background *= _starting_gain(rng, length, rate)
    if rng.random() < 0.05:  # A converter with an offset.
        background = at_level(background, 0) + rng.normal(0, 2)
    return background * (rng.random() > 0.015)


def _starting_gain(rng, length, rate):
    """A device that starts from silence or a lower gain, at once or after a while, with a step or a fade."""
    delay = rng.choice((0, rng.uniform(0, 0.5) * length / rate))
    ramp = np.clip((times(length, rate) - delay) / log_uniform(rng, 0.003 if delay else 0.05, 1), 0, 1)
    return np.maximum(ramp ** rng.choice((1, 2)), rng.choice((0, 0, from_db(rng.uniform(-15, -3)))))


def _through_band(signal, rate, low, high):
    """A steep band-pass, padded so that nothing wraps round from the end to the start."""
    def response(frequencies):
        with np.errstate(over="ignore"):
            return high_pass(frequencies, low, BAND_ORDER) * low_pass(frequencies, high, BAND_ORDER)

    return filtered(signal, rate, response, rate // 10).astype(np.float32)


def _through_telephone(signal, rate):
    """A linear-phase band-pass whose edges are equally wide at every rate, its delay taken out."""
    taps, beta = dsp.kaiserord(120, TELEPHONE_EDGE / (rate / 2))
    kernel = dsp.firwin(taps | 1, TELEPHONE_BAND, window=("kaiser", beta), pass_zero=False, fs=rate)
    return dsp.fftconvolve(signal, kernel, "same").astype(np.float32)


def _varied_speech(rng, utterance, onset, length, rate):
    start = utterance.start
    if rng.random() < (0.7 if onset == 0 else 0.1):
        start = rng.integers(start, utterance.end - speech.SHORTEST_UTTERANCE_BLOCKS * speech.BLOCK + 1)
    speed = log_uniform(rng, 0.68, 1.25) if rng.random() < 0.8 else 1
    voice = _excerpt(utterance.recording, start, (length / rate - onset) * speed)
    if rng.random() < 0.15 or start != utterance.start:  # An abrupt start, as a gate or an edit leaves.
        voice[:int(LEAD_IN * speech.RATE)] = 0
    if rng.random() < 0.2:
        voice = _revoiced(rng, voice)
    if rng.random() < 0.6:
        voice = _through_microphone(rng, voice, speech.RATE)
    if rng.random() < 0.3:
        voice = reverberated(rng, voice, speech.RATE)
    if rng.random() < 0.05:
        voice = np.tanh(at_level(voice, rng.uniform(-10, 3)))
    return _place(voice, onset, length, rate, speed)


def _excerpt(recording, start, duration):
    """The lead-in and at least `duration` of the recording from `start`, padded with silence."""
    lead = int(LEAD_IN * speech.RATE)
    excerpt = np.zeros(fft.next_fast_len(lead + int((duration + 0.1) * speech.RATE), real=True), np.float32)
    add_at(excerpt, max(lead - start, 0), recording[max(start - lead, 0):])
    excerpt[:lead] *= np.linspace(0, 1, lead)
    excerpt[-lead:] *= np.linspace(1, 0, lead)
    return excerpt


def _place(excerpt, onset, length, rate, speed):
    """Plays an excerpt at about `speed`, which moves pitch and formants alike, so that its speech starts at `onset`."""
    played = dsp.resample(excerpt, fft.next_fast_len(round(len(excerpt) * rate / speech.RATE / speed)))
    first = round(onset * rate - LEAD_IN * speech.RATE * len(played) / len(excerpt))
    placed = np.zeros(length, np.float32)
    add_at(placed, max(first, 0), played[max(-first, 0):])
    return placed


def _at_active_level(voice, rate, dbfs):
    """Sets the level of the speech itself, its pauses left out."""
    levels = speech.block_levels_db(voice, rate // BLOCKS_PER_SECOND)
    active_power = np.mean(10 ** (levels[levels > levels.max() - speech.SPEECH_RANGE_DB] / 10))
    return voice * (from_db(dbfs) / np.sqrt(active_power))


def _through_microphone(rng, signal, rate):
    colour = random_response(rng, rng.uniform(0, 7))
    low, high, order = log_uniform(rng, 30, 400), log_uniform(rng, 3000, 12000), rng.choice((2, 4, 12))
    return filtered(signal, rate, lambda f: colour(f) * high_pass(f, low, 2) * low_pass(f, high, order))


def _revoiced(rng, voice):
    """The same spectral envelope on a synthetic source: another pitch, and the flatness of a speech synthesiser."""
    intonation = rng.uniform(0.01, 0.12) * wander(rng, len(voice), 1 + 6 * len(voice) // speech.RATE)
    pitch = log_uniform(rng, 70, 260) * np.exp(intonation)
    pulses = np.diff(np.floor(np.cumsum(pitch / speech.RATE)), prepend=0)
    original, buzz, hiss = (dsp.stft(part, nperseg=320, noverlap=240)[2]
                            for part in (voice, at_level(pulses - pulses.mean(), 0), white(rng, len(voice))))
    power = np.square(np.abs(original))
    below_1_khz = power[:20].sum(axis=0) / (power.sum(axis=0) + 1e-20)
    voicing = np.clip(3 * below_1_khz, 0, 1) * rng.uniform(0.9, 1)
    envelope = np.sqrt(dsp.convolve2d(power, np.hanning(11)[:, None], "same"))
    source = np.sqrt(voicing) * buzz + np.sqrt(1 - voicing) * hiss
    return dsp.istft(envelope * source, nperseg=320, noverlap=240)[1][:len(voice)]
