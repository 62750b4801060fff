"""Writes a model in the form that src/builtin/ecns/voice/voice_model.h loads."""

from dataclasses import dataclass

import numpy as np

GRU_UNITS = 960
WEIGHT_OFFSET = 128
SHIFT_OFFSET = 8
LONGEST_STEP = 255

# The rows and the room for entries of gru1, gru2, dense1, dense2 and dense3.
LAYER_SIZES = ((4 * GRU_UNITS, 174_496), (4 * GRU_UNITS, 225_244), (960, 66_556), (800, 48_492), (257, 40_088))

FIRST_KEY = 0x51454C56
PLAIN_TAIL_SIZE = 32
CRC_POLYNOMIAL = 0x04C11DB7

# The format carries these three tables, but the detector has no use for them.
SHORT_FILTER_Q12 = (113, -70, -141, 0, 176, 143, -119, -325, -141, 481, 1193, 1506)
LONG_FILTER_Q12 = (1, -9, -33, -67, -86, -60, 17, 106, 135, 51, -117, -248, -191, 123, 611, 1059, 1240) + (0,) * 10
GAIN_STEPS_Q12 = [round(4096 * 10 ** (db / 20)) for db in (*range(17), *range(-1, -17, -1))]


@dataclass
class SparseRow:
    """An integer for each column of the layer's window, and the left shift of their sum."""

    weights: np.ndarray
    shift: int


@dataclass
class Convolution:
    """Integer weights, indexed [output channel][frame][tap][input channel], and biases."""

    weights: np.ndarray
    biases: np.ndarray


def encode(mean, scale, layers, convolutions):
    """The bytes of a model file. Each layer maps the numbers of the rows in use to a SparseRow."""
    parts = [_pack(table, "<i2") for table in (scale, mean, SHORT_FILTER_Q12, LONG_FILTER_Q12, GAIN_STEPS_Q12)]
    parts.append(_pack(_advance_key(np.arange(256, dtype=np.uint32) << 24, bits=8), "<u4"))
    parts += [_encode_layer(rows, *size) for rows, size in zip(layers, LAYER_SIZES, strict=True)]
    parts.append(bytes(1))  # Aligns what follows.
    parts += [_pack(layer.weights, "<i2") + _pack(layer.biases, "<i4") for layer in convolutions]
    return b"".join(parts)


def _pack(values, element_type):
    packed = np.asarray(values).astype(element_type)
    if not np.array_equal(packed, values):
        raise ValueError(f"a value does not fit {element_type}")
    return packed.tobytes()


def _encode_layer(rows, row_count, room):
    pair_counts, shifts, entries = np.zeros(row_count), np.zeros(row_count), []
    for number, row in sorted(rows.items()):
        row_entries = _row_entries(row.weights)
        pair_counts[number], shifts[number] = len(row_entries) // 2, row.shift
        entries += row_entries
    if len(entries) > room:
        raise ValueError(f"a layer has {len(entries)} entries and room for {room}")
    steps, weights = np.array(entries + [(0, 0)] * (room - len(entries))).T
    scrambled = [_scramble(_pack(tensor, "u1")) for tensor in (weights + WEIGHT_OFFSET, steps)]
    return b"".join([*scrambled, _pack(pair_counts, "<i2"), _pack(shifts + SHIFT_OFFSET, "u1")])


def _row_entries(weights):
    """Whole pairs of (step, weight). Zeros bridge a long step, and a weight beyond 8 bits repeats its column."""
    columns = np.flatnonzero(weights)
    entries = []
    for step, weight in zip(np.diff(columns, prepend=0), weights[columns]):
        while step > LONGEST_STEP:
            entries.append((LONGEST_STEP, 0))
            step -= LONGEST_STEP
        while weight:
            share = min(max(weight, -WEIGHT_OFFSET), WEIGHT_OFFSET - 1)
            entries.append((step, share))
            step, weight = 0, weight - share
    return entries + [(0, 0)] * (len(entries) % 2)


def _scramble(tensor):
    reversed_words = np.frombuffer(tensor[:-PLAIN_TAIL_SIZE], ">u4").astype(np.uint32)
    keys = np.insert(_advance_key(reversed_words[:-1], bits=32), 0, FIRST_KEY)
    return _pack(reversed_words ^ keys, "<u4") + tensor[-PLAIN_TAIL_SIZE:]


def _advance_key(registers, bits):
    for _ in range(bits):
        registers = (registers << 1) ^ ((registers >> 31) * np.uint32(CRC_POLYNOMIAL))
    return registers
