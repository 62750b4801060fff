// The log-power spectrum that the voice detector listens to. Pure functions, for any thread.
#pragma once

#include <cstdint>
#include <span>

#include "builtin/ecns/fft.h"

namespace qel::ecns {

// The natural logarithm of the power of every bin of a spectrum from stft_analyser, in Q9, with the block exponent
// taken out.
void ecns_log_power_spectrum(const complex_block& spectrum, std::span<int16_t, bin_count> log_power_q9);

// Turns each value into (value - mean) * scale, limited to -8192 to 8191.
void ecns_normalise_features(std::span<int16_t, bin_count> values, std::span<const int16_t, bin_count> feature_mean,
                             std::span<const int16_t, bin_count> feature_scale_q15);

}  // namespace qel::ecns
