"""The detector's network in floating point, with fewer units than the format has room for."""

import math

import torch
from torch import nn
from torch.nn import functional

import detector
from dataset import BAND_WIDTH, BANDS

# The integer feature that the network takes as 1.
FEATURE_UNIT = 1024
CONV_FEATURES = 1008
GRU_UNITS = 48
DENSE_UNITS = 48


class Network(nn.Module):
    def __init__(self):
        super().__init__()
        self.conv1 = nn.Conv2d(1, 12, (2, 3), stride=(1, 2))
        self.conv2 = nn.Conv2d(12, 16, (2, 3), stride=(1, 2))
        self.gru1 = nn.GRU(CONV_FEATURES, GRU_UNITS)
        self.gru2 = nn.GRU(GRU_UNITS, GRU_UNITS)
        self.dense1 = nn.Linear(GRU_UNITS, DENSE_UNITS)
        self.dense2 = nn.Linear(DENSE_UNITS, DENSE_UNITS)
        self.dense3 = nn.Linear(DENSE_UNITS, BANDS)
        nn.init.normal_(self.gru1.weight_ih_l0, std=CONV_FEATURES ** -0.5)
        nn.init.constant_(self.dense3.bias, -3)

    def forward(self, features):
        """From [clip][frame][bin] to the logits of the mask, [clip][frame][band]."""
        values = features.unsqueeze(1) / FEATURE_UNIT
        for convolution in (self.conv1, self.conv2):
            values = torch.relu_(convolution(functional.pad(values, (0, 0, 1, 0))))
        values = values.permute(2, 0, 1, 3).flatten(2)
        for gru in (self.gru1, self.gru2):
            values, _ = gru(values)
        return self.dense3(torch.tanh(self.dense2(torch.tanh(self.dense1(values))))).transpose(0, 1)


def voice_scores(logits):
    """The default decision in a form that has a gradient: a frame holds voice where its score is above 0."""
    bands = logits[..., detector.VOICE_BINS.start // BAND_WIDTH:detector.VOICE_BINS.stop // BAND_WIDTH]
    deciding_band = bands.topk(math.ceil(detector.VOICE_BIN_COUNT / BAND_WIDTH)).values[..., -1]
    return deciding_band - math.log(detector.VOICE_LEVEL / (1 - detector.VOICE_LEVEL))
