"""Turns the trained network into the integers of a model file."""

from dataclasses import dataclass

import numpy as np

import model_file
from dataset import BAND_WIDTH, BANDS
from detector import BINS, FEATURE_LIMIT
from model_file import GRU_UNITS, Convolution, SparseRow
from network import CONV_FEATURES, FEATURE_UNIT

CONV1_SHIFT = 10
CONV2_SHIFT = 13
# A convolution keeps only the low 16 bits of its output. This leaves room for the rounding of its weights.
OUTPUT_CEILING = 32000
# With this unit for the second convolution's output, the weights on it are about as large as those on the state that
# share their row and its shift.
CONV2_UNIT = 256
STATE_UNIT = 2048
# Against an activation in its own format, a weight of 1 in a row with no shift is worth 2^-11.
WEIGHT_UNIT = 2048
# A row's shift is chosen to fit this share of its weights into 8 bits. The others take more than one entry.
FITTING_SHARE = 0.99
LARGEST_WEIGHT = 127
DENSE_INPUTS = (960, 960, 800)


@dataclass
class Channels:
    """For each channel, the integer that is worth 1 and the range that its integers keep to."""

    units: np.ndarray
    lowest: np.ndarray
    highest: np.ndarray


def quantise(network, mean, scale):
    """The bytes of the model file."""
    tensors = {name: tensor.double().numpy() for name, tensor in network.state_dict().items()}
    features = Channels(FEATURE_UNIT, -FEATURE_LIMIT, FEATURE_LIMIT)
    conv1, hidden = _convolution(tensors, "conv1", CONV1_SHIFT, features, largest_unit=4 * FEATURE_UNIT)
    conv2, outputs = _convolution(tensors, "conv2", CONV2_SHIFT, hidden, largest_unit=CONV2_UNIT)
    feature_gains = np.repeat(STATE_UNIT / outputs.units, CONV_FEATURES // len(outputs.units))
    layers = [_gru(tensors, "gru1", CONV_FEATURES, feature_gains), _gru(tensors, "gru2", GRU_UNITS, 1)]
    dense1, dense2, bands = (_dense(tensors, f"dense{n}", columns) for n, columns in enumerate(DENSE_INPUTS, 1))
    dense3 = {row: bands[min(row // BAND_WIDTH, BANDS - 1)] for row in range(BINS)}
    return model_file.encode(mean, scale, [*layers, dense1, dense2, dense3], (conv1, conv2))


def _convolution(tensors, name, shift, inputs, largest_unit):
    """The layer and its output channels, each scaled so that no input whatever takes it beyond 16 bits."""
    weights, biases = tensors[f"{name}.weight"].transpose(0, 2, 3, 1) / inputs.units, tensors[f"{name}.bias"]
    peaks = np.maximum(weights * inputs.lowest, weights * inputs.highest).sum(axis=(1, 2, 3)) + biases
    units = OUTPUT_CEILING / np.maximum(peaks, OUTPUT_CEILING / largest_unit)
    gains = units * 2 ** shift
    layer = Convolution(np.rint(weights * gains[:, None, None, None]), np.rint(biases * gains))
    return layer, Channels(units, 0, np.maximum(peaks, 0) * units)


def _gru(tensors, name, input_columns, input_gains):
    """The window is the input, a constant, the state and a constant; the blocks of rows are r, S2, S3 and z."""
    def window_parts(side, columns, gains):
        matrix = _with_bias(tensors[f"{name}.weight_{side}_l0"] * gains, tensors[f"{name}.bias_{side}_l0"], columns)
        return np.split(matrix, 3)

    input_r, input_z, input_n = window_parts("ih", input_columns, input_gains)
    state_r, state_z, state_n = window_parts("hh", GRU_UNITS, 1)
    blocks = ((input_r, state_r), (0 * input_n, state_n), (input_n, 0 * state_n), (input_z, state_z))
    return {block * GRU_UNITS + unit: _row(weights)
            for block, parts in enumerate(blocks) for unit, weights in enumerate(np.hstack(parts))}


def _dense(tensors, name, input_columns):
    return dict(enumerate(map(_row, _with_bias(tensors[f"{name}.weight"], tensors[f"{name}.bias"], input_columns))))


def _with_bias(weights, biases, input_columns):
    """Pads the rows over the units that are not in use, and adds the column of the constant."""
    return np.column_stack((np.pad(weights, ((0, 0), (0, input_columns - weights.shape[1]))), biases))


def _row(weights):
    integers = weights * WEIGHT_UNIT
    largest = np.quantile(np.abs(integers[integers != 0]), FITTING_SHARE)
    shift = max(0, int(np.ceil(np.log2(largest / LARGEST_WEIGHT))))
    return SparseRow(np.rint(integers / 2 ** shift).astype(int), shift)
