// How the gain control and the equaliser turn 16-bit samples into floats with a full scale of 1, and back. Any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qel {

inline constexpr float full_scale = 32768;

// Saturates, rounds halves away from zero, and turns a NaN into silence. Unlike lround, it vectorises.
inline int16_t to_sample(float value) {
    // Adding a whole half would carry the last float below one half up to 1.
    constexpr float nearly_half = 0.5f - 0x1p-25f;
    const float scaled = std::isnan(value) ? 0 : value * full_scale;
    const float limited = std::min(std::max(scaled, -full_scale), full_scale - 1);
    return static_cast<int16_t>(limited + std::copysign(nearly_half, limited));
}

}  // namespace qel
