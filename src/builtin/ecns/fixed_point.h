// The integer arithmetic that the noise suppressor and its voice detector share: pure functions, for any thread.
// Qn is an integer worth value / 2^n. Every rounding here shows in the output, so none may be changed.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace qel::ecns {

// A table whose entry i is rule(i), truncated towards zero.
template <class Entry, size_t Size>
consteval std::array<Entry, Size> tabulate(auto rule) {
    std::array<Entry, Size> table{};
    for (size_t i = 0; i < Size; ++i) table[i] = static_cast<Entry>(rule(static_cast<int>(i)));
    return table;
}

constexpr int32_t sat16(int32_t x) {
    return std::min(std::max(x, INT16_MIN), INT16_MAX);
}

constexpr int32_t wrapping_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t wrapping_subtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// (x * factor + rounding) >> 15 for |factor| < 2^15. Multiplying x in two halves keeps every product within 32 bits,
// which is what vector units multiply fastest.
constexpr int32_t mul_q15(int32_t x, int32_t factor_q15, int32_t rounding = 0) {
    return (x >> 15) * factor_q15 + (((x & 0x7FFF) * factor_q15 + rounding) >> 15);
}

// x * factor / 2^15, with halves rounded up.
constexpr int32_t mul_q15_rounded(int32_t x, int32_t factor_q15) {
    return mul_q15(x, factor_q15, 1 << 14);
}

// The left shift that brings x up against the sign bit; 0 for 0.
constexpr int32_t ecns_norm32(int32_t x) {
    return x == 0 ? 0 : std::countl_zero(static_cast<uint32_t>(x < 0 ? ~x : x)) - 1;
}

// The logarithm of a positive Q16 value, in Q16.
int32_t ecns_log2_q16(int32_t x_q16);

// The logarithm of a positive Q14 value, in Q9; 0 for 0.
int16_t ecns_log2_q9(int16_t x_q14);

// The hyperbolic tangent, in Q14.
int16_t ecns_tanh(int16_t x_q13);

// 1 / (1 + e^-x), in Q14.
int16_t ecns_sigmoid(int16_t x_q12);

}  // namespace qel::ecns
