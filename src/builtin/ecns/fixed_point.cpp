#include "builtin/ecns/fixed_point.h"

#include <cmath>

namespace qel::ecns {
namespace {

// Each curve is tabulated at the start of its 16 segments and interpolated within them.
constexpr size_t segments = 16;

constexpr auto log2_q15_at = [](int i) { return std::log2(1 + i / 16.0) * 32768; };
constexpr auto tanh_q14_at = [](int i) { return std::tanh(i / 4.0) * 16384; };

consteval auto slopes_of(auto curve) {
    return tabulate<int16_t, segments>([curve](int i) { return (curve(i + 1) - curve(i)) / 32; });
}

constexpr auto log2_q31_table = tabulate<uint32_t, segments + 2>([](int i) { return log2_q15_at(i) * 65536; });
constexpr auto log2_q15_table = tabulate<int16_t, segments>(log2_q15_at);
constexpr auto log2_q15_slopes = slopes_of(log2_q15_at);
constexpr auto tanh_q14_table = tabulate<int16_t, segments>(tanh_q14_at);
constexpr auto tanh_q14_slopes = slopes_of(tanh_q14_at);

// The bits below the leading one of a positive x, moved to the top of the word.
uint32_t fraction_q32(int32_t x) {
    return static_cast<uint32_t>(x) << ecns_norm32(x) << 2;
}

}  // namespace

// Newton's forward differences: start + t * d1 + t * (t - 1) / 2 * d2 at the position t within the segment.
int32_t ecns_log2_q16(int32_t x_q16) {
    constexpr int64_t rounding_q31 = 16653;
    const uint32_t fraction = fraction_q32(x_q16);
    const size_t segment = fraction >> 28;
    const int64_t t_q28 = fraction & 0x0FFFFFFF;
    const int64_t start = log2_q31_table[segment];
    const int64_t d1 = log2_q31_table[segment + 1] - start;
    const int64_t d2 = log2_q31_table[segment + 2] - 2 * d1 - start;
    const int64_t rise = ((((d2 * t_q28) >> 28) + 2 * d1 - d2) * t_q28) >> 29;
    return static_cast<int32_t>((start + rise + rounding_q31) >> 15) + ((14 - ecns_norm32(x_q16)) << 16);
}

int16_t ecns_log2_q9(int16_t x_q14) {
    const uint32_t fraction = fraction_q32(x_q14);
    const size_t segment = fraction >> 28;
    const int32_t t_q7 = (fraction >> 21) & 127;
    const int32_t mantissa_q9 = (log2_q15_table[segment] + ((t_q7 * log2_q15_slopes[segment]) >> 2)) >> 6;
    return static_cast<int16_t>(mantissa_q9 - (ecns_norm32(x_q14 << 16) << 9));
}

int16_t ecns_tanh(int16_t x_q13) {
    const int32_t magnitude = sat16(std::abs(x_q13));
    const size_t segment = magnitude >> 11;
    const int32_t t_q8 = (magnitude >> 3) & 255;
    const int32_t value = tanh_q14_table[segment] + ((tanh_q14_slopes[segment] * t_q8) >> 3);
    return static_cast<int16_t>(x_q13 < 0 ? -value : value);
}

// (1 + tanh(x / 2)) / 2, where reading Q12 as Q13 does the halving of x.
int16_t ecns_sigmoid(int16_t x_q12) {
    return static_cast<int16_t>(8192 + (ecns_tanh(x_q12) >> 1));
}

}  // namespace qel::ecns
