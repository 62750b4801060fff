/*
 * Turns a spectrum into log powers and normalises such values, all in integer arithmetic. Both
 * parts of a bin are shifted up together before squaring, so that quiet bins keep their precision,
 * and the logarithm's exponent pays the shift back.
 */
#include "builtin/ecns/log_spectrum.h"

#include "builtin/ecns/fixed_point.h"
#include "builtin/ecns/stft.h"

namespace qel::ecns {
namespace {

// A part that is 0 must not limit the shift of the other.
int32_t headroom_of(int32_t part) {
    return part == 0 ? 32 : ecns_norm32(part);
}

uint32_t square_of_top_half(int32_t part, int32_t shift) {
    // Two zero parts give a shift of 32, hence the 64 bits.
    const auto top = static_cast<int32_t>((int64_t{part} << shift) >> 16);
    return static_cast<uint32_t>(top * top);
}

// ln(re^2 + im^2) in Q9. The sum of the squares is unsigned because it can reach 2^31.
int32_t ecns_log_power_bin(int32_t re, int32_t im) {
    constexpr int32_t ln2_q15 = 22713;
    const int32_t shift = std::min(headroom_of(re), headroom_of(im));
    const uint32_t power = square_of_top_half(re, shift) + square_of_top_half(im, shift);
    // This is -1 when the sum is 2^31, and the mantissa then moves right by 17.
    const int32_t power_shift = power == 0 ? 0 : std::countl_zero(power) - 1;
    const auto mantissa_q14 = static_cast<int16_t>(power >> (16 - power_shift));
    // For re = 2^14 and im = 0, shift is 16, power 2^28 and power_shift 2, so the exponent is 2 *
    // 15 - 2 = 28.
    const int32_t log2_q9 = ecns_log2_q9(mantissa_q14) + ((2 * (31 - shift) - power_shift) << 9);
    return (log2_q9 * ln2_q15) >> 15;
}

}  // namespace

void ecns_log_power_spectrum(const complex_block& spectrum, std::span<int16_t, bin_count> log_power_q9) {
    const int32_t offset = ecns_log_power_bin(1 << block_exponent, 0) - ecns_log_power_bin(1 << 8, 0);
    const auto level = [offset](int32_t re, int32_t im) {
        return static_cast<int16_t>(ecns_log_power_bin(re, im) - offset);
    };
    // Element 0 packs two real bins, the lowest in re and the one at half the sample rate in im.
    log_power_q9.front() = level(spectrum.re[0], 0);
    log_power_q9.back() = level(spectrum.im[0], 0);
    for (size_t k = 1; k < fft_points; ++k) log_power_q9[k] = level(spectrum.re[k], spectrum.im[k]);
}

void ecns_normalise_features(std::span<int16_t, bin_count> values, std::span<const int16_t, bin_count> feature_mean,
                             std::span<const int16_t, bin_count> feature_scale_q15) {
    for (size_t k = 0; k < bin_count; ++k) {
        // The difference is at most 65535 in magnitude, so its product with a 16-bit scale fits 32
        // bits.
        const int32_t scaled = ((values[k] - feature_mean[k]) * feature_scale_q15[k]) >> 15;
        values[k] = static_cast<int16_t>(std::clamp(scaled, -8192, 8191));
    }
}

}  // namespace qel::ecns
