// The voice detector's network: two convolutions, two gated recurrent layers and three dense layers, all in integers.
// Used by one instance's thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "builtin/ecns/voice/convolution.h"
#include "builtin/ecns/voice/voice_model.h"

namespace qel::ecns {

// Where the activation vectors lie in their one array. Each is followed by the constant 1.0, so that a row carries its
// bias as an ordinary weight, and each layer reads one unbroken window.
namespace net_layout {

struct range {
    size_t first;
    size_t size;

    constexpr size_t end() const { return first + size; }
};

constexpr range features{0, conv_features};
constexpr range gru1_state{features.end() + 1, gru_units};
constexpr range gru2_state{gru1_state.end() + 1, gru_units};
constexpr range dense1_output{gru2_state.end() + 1, dense1_units};
constexpr range dense2_output{dense1_output.end() + 1, dense2_units};

constexpr range window(range first, range last) {
    return {first.first, last.end() + 1 - first.first};
}

constexpr range gru1_window = window(features, gru1_state);
constexpr range gru2_window = window(gru1_state, gru2_state);
constexpr range dense1_window = window(gru2_state, gru2_state);
constexpr range dense2_window = window(dense1_output, dense1_output);
constexpr range dense3_window = window(dense2_output, dense2_output);

}  // namespace net_layout

class voice_network {
public:
    voice_network();

    // Takes one frame's normalised log spectrum and returns how much of each bin is speech, in Q14, valid until the
    // next call.
    std::span<const int16_t, bin_count> forward(const voice_model& model, std::span<const int16_t, bin_count> spectrum);

private:
    using conv1_layer = convolution<bin_count, 1, 12, 10, conv_order::position_major>;
    using conv2_layer = convolution<conv1_layer::output_positions, 12, 16, 13, conv_order::channel_major>;

    std::span<int16_t> vector(net_layout::range range) {
        return std::span(net_vectors_).subspan(range.first, range.size);
    }

    void convolve(const voice_model& model, std::span<const int16_t, bin_count> spectrum);
    void sparse_gru_layer(const ecns_sparse_layer& layer, std::span<const int16_t> window,
                          std::span<int16_t> state_q11);

    conv1_layer conv1_;
    conv2_layer conv2_;
    std::array<int16_t, net_layout::dense3_window.end()> net_vectors_{};
    std::array<int32_t, gru_units> gru_gates_{};
    std::array<int16_t, bin_count> mask_q14_{};
};

}  // namespace qel::ecns
