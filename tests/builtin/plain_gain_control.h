// The gain control as a textbook has it, with a logarithm and a power for each sample. The tests hold the real one's
// output against it, and the benchmark its speed.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "builtin/plain_rounding.h"

namespace qel::test {

struct plain_gain_control {
    uint32_t rate_hz;
    float digital_gain_db;
    float threshold_db = -4;
    float smoothed_db = 0;

    static float linear(float db) { return static_cast<float>(std::pow(10.0, double{db / 20})); }

    float pole(float time_s) const { return static_cast<float>(std::exp(-std::log(9.0) / (rate_hz * time_s))); }

    float curve_db(float level_db) const {
        if (level_db > threshold_db + 2) return threshold_db + (level_db - threshold_db) / 6;
        if (level_db < threshold_db - 2) return level_db;
        const float into_knee_db = level_db - (threshold_db - 2);
        return level_db + (1.0f / 6 - 1) * (into_knee_db * into_knee_db) / 8;
    }

    int32_t process(std::span<const int16_t> input, std::span<int16_t> output) {
        const float gain = linear(digital_gain_db), attack = pole(0.0001f), release = pole(0.1f);
        for (size_t n = 0; n < input.size(); ++n) {
            const float x = input[n] * gain / 32768;
            const auto level_db = static_cast<float>(20 * std::log10(std::abs(x) + 0x1p-23));
            const float wanted_db = curve_db(level_db) - level_db;
            const float coeff = smoothed_db >= wanted_db ? attack : release;
            smoothed_db = (1 - coeff) * wanted_db + coeff * smoothed_db;
            output[n] = plain_rounding(x * linear(smoothed_db));
        }
        if (!std::isfinite(smoothed_db)) smoothed_db = 0;
        return 0;
    }
};

}  // namespace qel::test
