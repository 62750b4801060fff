// The equaliser's parameters: their names, ranges and defaults. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qel::eq {

inline constexpr size_t band_count = 8;
inline constexpr float sample_rate_hz = 48000;

enum class filter_type { bypass = 0, low_pass = 1, high_pass = 2, peaking = 3 };

struct band_params {
    filter_type type = filter_type::bypass;
    float gain_db = 0;  // Only a peaking band has a gain.
    float center_freq_hz = 0;
    float q = 1;
};

using eq_params = std::array<band_params, band_count>;

// Every band is bypassed, and they lie an octave apart from 125 Hz upwards.
inline constexpr eq_params default_params = [] {
    eq_params params;
    for (size_t band = 0; band < band_count; ++band) params[band].center_freq_hz = 125 << band;
    return params;
}();

enum class band_field { type, gain, center_freq, q };

struct parameter {
    size_t band;  // Counted from 0, whereas the names count from 1.
    band_field field;
};

std::optional<parameter> find_parameter(std::string_view name);

// A type outside its range becomes a bypass, any other value the nearer bound. The value must not be a NaN.
float limit_to_range(band_field field, float value);

}  // namespace qel::eq
