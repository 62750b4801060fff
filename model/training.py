"""Trains the network to give a mask of speech that makes the default decision fire early, and on nothing else."""

import tempfile
from pathlib import Path

import numpy as np
import torch
from torch import distributed, multiprocessing, nn
from torch.nn import functional

import dataset
import detector
from network import Network, voice_scores
from signals import wander

PEAK_LEARNING_RATE = 3e-3
WEIGHT_DECAY = 0.05

# Frames that end this close before the onset, where a recording fades in, count neither way, and nor do those of
# speech that is still too faint to be heard as such.
ONSET_DOUBT = 0.03
# The frames that settle the decision must all have ended this long after the onset.
DEADLINE = 0.17
# Speech that is under way from the start has no onset to give it away, and gets longer.
EARLIEST_DEADLINE = 0.3
# The decision needs three voice frames: the best few after the onset decide a hit, and the worst before it an alarm.
HIT_FRAMES = 4
ALARM_FRAMES = 2
# Every single frame counts a little too, except while speech cannot yet be told from any other sudden sound.
FRAME_WEIGHT = 0.02
THINKING_TIME = 0.05


def train(batch_count, epochs, mean, scale, seed):
    """One process for each core is several times faster with a network this small than one process with threads."""
    with tempfile.TemporaryDirectory(dir=detector.BUILD) as folder:
        multiprocessing.spawn(_work, (Path(folder), batch_count, epochs, mean, scale, seed), dataset.WORKERS)
        return torch.load(Path(folder) / "network.pt")


def _work(rank, folder, batch_count, epochs, mean, scale, seed):
    distributed.init_process_group("gloo", (folder / "group").as_uri(), rank=rank, world_size=dataset.WORKERS)
    torch.set_num_threads(1)
    torch.set_flush_denormal(True)
    torch.manual_seed(seed)
    network = nn.parallel.DistributedDataParallel(Network())
    steps = batch_count // dataset.WORKERS
    optimiser = torch.optim.AdamW(network.parameters(), weight_decay=WEIGHT_DECAY)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, PEAK_LEARNING_RATE, epochs * steps, pct_start=0.08)
    order, rng = np.random.default_rng(seed), np.random.default_rng((seed, rank + 1))
    for epoch in range(epochs):
        losses = []
        for step in order.permutation(steps):
            batch = dataset.load(step * dataset.WORKERS + rank)
            features = detector.normalise(_recoloured(rng, batch.spectra), mean, scale)
            losses.append(_descend(network, optimiser, _loss(network(torch.from_numpy(features)), batch)))
            schedule.step()
        if rank == 0:
            print(f"epoch {epoch + 1} of {epochs}: loss {np.mean(losses):.4f}", flush=True)
    if rank == 0:
        torch.save(network.module, folder / "network.pt")


def _descend(network, optimiser, loss):
    optimiser.zero_grad()
    loss.backward()
    nn.utils.clip_grad_norm_(network.parameters(), 1)
    optimiser.step()
    return loss.item()


def _recoloured(rng, spectra):
    """Gives each clip another gain and frequency response every time that it is used."""
    def curve_db():
        return rng.normal(0, 3) + rng.uniform(0, 4) * wander(rng, detector.BINS, rng.integers(1, 12))

    curves = np.array([curve_db() for _ in spectra]) * detector.LOG_POWER_PER_DB
    return spectra + curves[:, None].astype(np.int16)


def _loss(logits, batch):
    mask_loss = functional.binary_cross_entropy_with_logits(logits, torch.from_numpy(batch.speech_shares) / 255)
    scores = voice_scores(logits[:, detector.UNCOUNTED_FRAMES:])
    frame_ends = (torch.arange(detector.UNCOUNTED_FRAMES, logits.shape[1]) + 2) / detector.BLOCKS_PER_SECOND
    onsets, fades = (torch.from_numpy(values)[:, None] for values in (batch.onsets, batch.fades))
    return mask_loss + _alarm_loss(scores, frame_ends, onsets - fades) + _miss_loss(scores, frame_ends, onsets)


def _alarm_loss(scores, frame_ends, starts):
    costs = functional.softplus(scores) * (frame_ends < starts - ONSET_DOUBT)
    return costs.topk(ALARM_FRAMES).values.mean() + FRAME_WEIGHT * costs.sum(dim=1).mean()


def _miss_loss(scores, frame_ends, onsets):
    in_time = (frame_ends > onsets) & (frame_ends <= (onsets + DEADLINE).clamp(min=EARLIEST_DEADLINE))
    costs = functional.softplus(-scores)
    best_costs = costs.masked_fill(~in_time, torch.inf).topk(HIT_FRAMES, largest=False).values
    overdue = in_time & (frame_ends > onsets + THINKING_TIME) & (onsets > 0)
    return best_costs.masked_fill(onsets.isinf(), 0).mean() + FRAME_WEIGHT * (costs * overdue).sum(dim=1).mean()
