// Copies interleaved frames, optionally moving and scaling their channels. Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qel {

// Input channel c goes to channel map[c], scaled by that channel's gain. Without a map for every channel they stay
// where they are; without a gain for every channel either, this is a plain copy, and only then may the buffers overlap.
// Allocates nothing.
void apply_channel_map(std::span<float> out, std::span<const float> in, uint32_t channels,
                       std::span<const uint8_t> map = {}, std::span<const float> gains = {});

// Fills `plane` with one channel of the first frames of `interleaved`.
inline void copy_channel(std::span<float> plane, std::span<const float> interleaved, uint32_t channels,
                         uint32_t channel) {
    for (size_t frame = 0; frame < plane.size(); ++frame) plane[frame] = interleaved[frame * channels + channel];
}

// The reverse: puts `plane` into one channel of the first frames of `interleaved`.
inline void fill_channel(std::span<float> interleaved, uint32_t channels, uint32_t channel,
                         std::span<const float> plane) {
    for (size_t frame = 0; frame < plane.size(); ++frame) interleaved[frame * channels + channel] = plane[frame];
}

// Unpacks the microphone reorder property, a byte for each channel. Empty, with a warning, unless it names every
// channel exactly once.
std::vector<uint8_t> parse_mic_reorder(uint32_t setting, uint32_t channels);

}  // namespace qel
