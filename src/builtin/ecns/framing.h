// How a processing call's 10 ms are divided at each sample rate. Constants, for any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "builtin/ecns/stft.h"

namespace qel::ecns {

// Nothing is resampled: the higher rates run three hops a block.
struct framing {
    uint32_t sample_rate;
    size_t block_length;
    size_t hop;
    float ramp_time_s;  // How long the start-up attenuation takes to rise.
};

constexpr std::array framings{framing{16000, long_hop, long_hop, 1.22f},
                              framing{44100, 3 * short_hop, short_hop, 0.59333f},
                              framing{48000, 3 * long_hop, long_hop, 0.4f}};

constexpr size_t longest_block = 3 * long_hop;

// Null for a rate that is not supported.
constexpr const framing* find_framing(uint32_t sample_rate) {
    for (const framing& each : framings) {
        if (each.sample_rate == sample_rate) return &each;
    }
    return nullptr;
}

// The samples that a processing call reads and writes.
constexpr size_t block_length_at(uint32_t sample_rate) {
    const framing* const found = find_framing(sample_rate);
    return found ? found->block_length : longest_block;
}

}  // namespace qel::ecns
