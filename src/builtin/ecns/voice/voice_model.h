// The constants of the voice detector. Each instance loads its own copy when it is created and only reads it
// afterwards.
//
// A model file is the image of `voice_model`, little-endian, with the weights and index steps scrambled.
// model/model_file.py writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "builtin/ecns/fft.h"
#include "builtin/ecns/voice/convolution.h"
#include "builtin/ecns/voice/sparse_layer.h"

namespace qel::ecns {

constexpr size_t conv_features = 1008;
constexpr size_t gru_units = 960;
constexpr size_t gru_rows = 4 * gru_units;
constexpr size_t dense1_units = 960;
constexpr size_t dense2_units = 800;

constexpr size_t stored_model_size = 1'143'600;
using stored_model = std::span<const std::byte, stored_model_size>;

// The model that is built into the library.
stored_model shipped_model();

// One layer's sparse matrix. What its rows leave of the entries is neither loaded nor read.
template <size_t Rows, size_t Entries>
struct layer_tensors {
    std::array<uint8_t, Entries> weights;
    std::array<uint8_t, Entries> index_steps;
    std::array<int16_t, Rows> pair_counts;
    std::array<uint8_t, Rows> row_shifts;

    ecns_sparse_layer layer() const { return {weights, index_steps, row_shifts, pair_counts}; }
};

struct voice_model {
    // Copies and descrambles. Nothing is validated: the rows must stay inside their windows and tensors.
    explicit voice_model(stored_model stored);

    std::array<int16_t, bin_count> feature_scale;
    std::array<int16_t, bin_count> feature_mean;
    // The format carries these three tables, but the detector has no use for them.
    std::array<int16_t, 12> short_filter_q12;
    std::array<int16_t, 27> long_filter_q12;
    std::array<int16_t, 33> gain_steps_q12;
    std::array<uint32_t, 256> crc_table;
    layer_tensors<gru_rows, 174'496> gru1;
    layer_tensors<gru_rows, 225'244> gru2;
    layer_tensors<dense1_units, 66'556> dense1;
    layer_tensors<dense2_units, 48'492> dense2;
    layer_tensors<bin_count, 40'088> dense3;
    conv_table<1, 12> conv1_table;
    conv_table<12, 16> conv2_table;
};

}  // namespace qel::ecns
