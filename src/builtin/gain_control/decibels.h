// Conversions to and from decibels that are good to the last bits of a float. Unlike the run time's logarithm and
// power they vectorise, and give the same result in every build. Any thread.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace qel::gc {

inline constexpr int mantissa_bits = 23;
inline constexpr int exponent_bias = 127;
inline constexpr float db_per_neper = 20 / std::numbers::ln10;
inline constexpr float db_per_doubling = 20 / std::numbers::ln10 * std::numbers::ln2;

// 20 log10(|sample| + 2^-23), so that silence reads as -138 dB. A sample that is not finite gives a NaN.
inline float linear_to_db(float sample) {
    // The magnitude is split into m 2^doublings, with m within a factor of the square root of 2 of 1.
    constexpr int32_t lowest_m_bits = std::bit_cast<int32_t>(std::numbers::sqrt2_v<float> / 2);
    const int32_t bits = std::bit_cast<int32_t>(std::abs(sample) + 0x1p-23f);
    const int32_t doublings = (bits - lowest_m_bits) >> mantissa_bits;
    const float m = std::bit_cast<float>(bits - (doublings << mantissa_bits));
    // ln m = 2 artanh t, by its series.
    const float t = (m - 1) / (m + 1);
    const float t2 = t * t;
    const float ln_m = t * (2 + t2 * (2.0f / 3 + t2 * (2.0f / 5 + t2 * (2.0f / 7))));
    const float nan_unless_finite = sample * 0;
    return doublings * db_per_doubling + ln_m * db_per_neper + nan_unless_finite;
}

// 10^(gain_db / 20) for a gain below 760 dB. 0 dB gives exactly 1, and a NaN stays one.
inline float db_to_linear(float gain_db) {
    const float doublings = std::max(gain_db * (1 / db_per_doubling), float{-exponent_bias});
    // Adding this rounds to a whole number, and leaves that number as a biased exponent in the lowest bits.
    constexpr float rounder = 0x1.8p23f + exponent_bias;
    const float rounded = doublings + rounder;
    const float whole_part = std::bit_cast<float>(std::bit_cast<uint32_t>(rounded) << mantissa_bits);
    // The rest is e^x, by its series.
    const float x = (doublings - (rounded - rounder)) * std::numbers::ln2_v<float>;
    const float tail = 1.0f / 6 + x * (1.0f / 24 + x * (1.0f / 120 + x * (1.0f / 720)));
    return whole_part * (1 + x * (1 + x * (1.0f / 2 + x * tail)));
}

}  // namespace qel::gc
