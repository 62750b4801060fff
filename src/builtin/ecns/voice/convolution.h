// A rectified convolution over the previous and the current frame, three taps wide and stepping two positions along
// frequency. Used by one instance's thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "builtin/ecns/fixed_point.h"
#include "builtin/ecns/voice/dot_product.h"

namespace qel::ecns {

constexpr size_t conv_frames = 2;
constexpr size_t conv_taps = 3;
constexpr size_t conv_stride = 2;

template <size_t InputChannels, size_t OutputChannels>
struct conv_table {
    // Indexed [frame][tap][input channel].
    using kernel = std::array<int16_t, conv_frames * conv_taps * InputChannels>;

    std::array<kernel, OutputChannels> weights;
    std::array<int32_t, OutputChannels> biases;
};

enum class conv_order { position_major, channel_major };

template <size_t InputPositions, size_t InputChannels, size_t OutputChannels, int Shift, conv_order OutputOrder>
class convolution {
public:
    static constexpr size_t output_positions = (InputPositions - conv_taps) / conv_stride + 1;

    using table = conv_table<InputChannels, OutputChannels>;
    using input_frame = std::span<const int16_t, InputPositions * InputChannels>;
    using output_frame = std::span<int16_t, output_positions * OutputChannels>;

    // The input is position-major. The frame before the first is all zeros.
    void process(const table& constants, input_frame input, output_frame output) {
        for (size_t position = 0; position < output_positions; ++position) {
            const auto patch = patch_at(position, input);
            for (size_t channel = 0; channel < OutputChannels; ++channel) {
                const int32_t product = dot_product(std::span(patch), std::span(constants.weights[channel]));
                const int32_t sum = wrapping_add(product, constants.biases[channel]);
                output[output_index(position, channel)] = static_cast<int16_t>(std::max(sum, 0) >> Shift);
            }
        }
        std::ranges::copy(input, previous_.begin());
    }

private:
    static size_t output_index(size_t position, size_t channel) {
        return OutputOrder == conv_order::position_major ? position * OutputChannels + channel
                                                         : channel * output_positions + position;
    }

    // The inputs of one output position, laid out like a kernel.
    typename table::kernel patch_at(size_t position, input_frame current) const {
        constexpr size_t width = conv_taps * InputChannels;
        const size_t first = position * conv_stride * InputChannels;
        typename table::kernel patch;
        std::copy_n(previous_.begin() + first, width, patch.begin());
        std::copy_n(current.begin() + first, width, patch.begin() + width);
        return patch;
    }

    std::array<int16_t, input_frame::extent> previous_{};
};

}  // namespace qel::ecns
