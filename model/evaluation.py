"""Measures a model file through the shipped integer code, with default parameters, on speakers that it never heard."""

from multiprocessing import Pool

import numpy as np

import clips
import detector
import speech

CLIPS_PER_NOISE = 200
EARLIEST, LATEST = -0.1, 0.2
LEAST_HIT_SHARE = 0.97
MOST_ALARM_SHARE = 0.02


def evaluate(model, seed):
    """Prints a table and tells whether every target is met."""
    corpus = speech.held_out_corpus()
    with Pool(2 * len(detector.RATES)) as pool:
        plain = pool.starmap_async(_measure, [(model, corpus, rate, seed) for rate in detector.RATES])
        telephone = pool.starmap(_measure_telephone, [(model, corpus, rate, seed) for rate in detector.RATES])
        results = plain.get()
    print("| rate | speech: settles in time | median delay | noise: settles | worst noise | silence: settles "
          "| telephone line: settles in time |")
    print("|---|---|---|---|---|---|---|")
    return all([_report(rate, *result, delays) for rate, result, delays in zip(detector.RATES, results, telephone)])


def _measure(model, corpus, rate, seed):
    """For each noise, the delays after the onsets of speech and the share of clips of noise alone that settle."""
    rng = np.random.default_rng((seed, rate))
    delays, alarm_shares = [], {}
    for make_noise in clips.PLAIN_NOISES:
        spoken = (clips.plain_speech_clip(rng, corpus, rate, make_noise) for _ in range(CLIPS_PER_NOISE))
        delays += [detector.settling_time(model, clip.mixture(), rate) - clip.onset for clip in spoken]
        unspoken = (clips.plain_noise_clip(rng, rate, make_noise) for _ in range(CLIPS_PER_NOISE))
        alarm_shares[make_noise.__name__] = np.mean([_settles(model, clip.mixture(), rate) for clip in unspoken])
    return np.array(delays), alarm_shares, _settles(model, np.zeros(3 * rate), rate)


def _measure_telephone(model, corpus, rate, seed):
    """The delays after the onsets of speech that, with its noise, has come through a telephone line."""
    rng = np.random.default_rng((seed, rate, 1))
    spoken = (clips.telephone_speech_clip(rng, corpus, rate, make_noise)
              for make_noise in clips.PLAIN_NOISES for _ in range(CLIPS_PER_NOISE))
    return np.array([detector.settling_time(model, clip.mixture(), rate) - clip.onset for clip in spoken])


def _hit_share(delays):
    return np.mean((delays >= EARLIEST) & (delays <= LATEST))


def _settles(model, signal, rate):
    return np.isfinite(detector.settling_time(model, signal, rate))


def _report(rate, delays, alarm_shares, silence_settles, telephone_delays):
    hit_share, telephone_hit_share = _hit_share(delays), _hit_share(telephone_delays)
    alarm_share, worst = np.mean(list(alarm_shares.values())), max(alarm_shares, key=alarm_shares.get)
    print(f"| {rate} | {hit_share:.1%} | {1000 * np.median(delays):.0f} ms | {alarm_share:.1%} "
          f"| {worst} {alarm_shares[worst]:.1%} | {'yes' if silence_settles else 'no'} | {telephone_hit_share:.1%} |")
    return (min(hit_share, telephone_hit_share) >= LEAST_HIT_SHARE and alarm_share <= MOST_ALARM_SHARE
            and not silence_settles)
