// The stream rates for which the effects set up their processing.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace qel {

template <size_t count>
struct rate_set {
    std::array<uint32_t, count> rates_hz;

    constexpr bool contains(uint32_t rate_hz) const { return std::ranges::find(rates_hz, rate_hz) != rates_hz.end(); }
};

constexpr rate_set<6> supported_sample_rates{{8000, 16000, 44100, 48000, 96000, 192000}};

// The rates at which the built-in noise suppressor runs.
constexpr rate_set<3> ecns_sample_rates{{16000, 44100, 48000}};

}  // namespace qel
