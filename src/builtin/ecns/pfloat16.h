// The 16-bit pseudo-float in which the suppressor holds powers, which are never negative. Pure functions, for any
// thread, free of loops and tables so that a loop over bins vectorises.
//
// Bits 15 to 6 are a mantissa m and bits 5 to 0 a signed exponent e; the value is m * 2^e. Words are written in field
// form, where e is masked into its bits, or in sum form, 64 * m + e, where a negative e borrows one from m. They are
// read by field, or rounded, which undoes the borrow and so reads a field form with a negative e one too high. The
// gains depend on which function does which.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "builtin/vector_path.h"

namespace qel::ecns {

// The word is held in 32 bits, the width in which vector units shift each lane by its own count.
enum class pfloat16 : int32_t {};

namespace pfloat {

constexpr int32_t mantissa_bits = 9;
constexpr int32_t largest_mantissa = (1 << mantissa_bits) - 1;
constexpr int32_t largest_exponent = 31;

constexpr int32_t word(pfloat16 w) {
    return static_cast<int32_t>(w);
}

constexpr int32_t exponent(pfloat16 w) {
    return (word(w) << 26) >> 26;
}

constexpr int32_t rounded_mantissa(pfloat16 w) {
    return (word(w) + 32) >> 6;
}

constexpr pfloat16 field_form(int32_t mantissa, int32_t exponent) {
    return pfloat16{(mantissa << 6) + (exponent & 63)};
}

constexpr pfloat16 sum_form(int32_t mantissa, int32_t exponent) {
    return pfloat16{mantissa * 64 + exponent};
}

// The position of the highest set bit of an x below 2^24; 0 for 0. Vector units cannot count leading zeros, but they
// convert such a value to a float exactly.
constexpr int32_t top_bit(int32_t x) {
    return (std::bit_cast<int32_t>(static_cast<float>(x | 1)) >> 23) - 127;
}

// Shifts by a count that varies. SSE4.2 shifts all the lanes of a vector by one count, but it multiplies them, so on
// that path such a shift is a product with a power of two, which a float's exponent makes. AVX2 shifts each lane by
// its own count. Plain x86-64 lacks the conversions between 32-bit and 64-bit lanes that the products need, so it stays
// scalar, where a shift is cheaper than a product.

// 2^k for a k of 0 to 31, doubled from a half that converts to a signed integer.
constexpr uint32_t power_of_two(int32_t k) {
    const auto half = static_cast<uint32_t>(static_cast<int32_t>(std::bit_cast<float>((126 + k) << 23)));
    return half + half + (k == 0);
}

// x << k for a k of 0 to 31, in 64 bits.
template <vector_path Path>
constexpr uint64_t widening_shift_left(uint32_t x, int32_t k) {
    if constexpr (Path == vector_path::sse4) {
        return uint64_t{x} * power_of_two(k);
    } else {
        return uint64_t{x} << uint64_t{static_cast<uint32_t>(k)};
    }
}

// x << k for a k of 0 to 31, wrapping.
template <vector_path Path>
constexpr int32_t shift_left(int32_t x, int32_t k) {
    if constexpr (Path == vector_path::sse4) {
        return static_cast<int32_t>(static_cast<uint32_t>(x) * power_of_two(k));
    } else {
        return x << k;
    }
}

// x >> k for a k of 0 to 31, as x * 2^(31 - k) >> 31.
template <vector_path Path>
constexpr uint32_t shift_right(uint32_t x, int32_t k) {
    if constexpr (Path == vector_path::sse4) {
        return static_cast<uint32_t>(uint64_t{x} * power_of_two(31 - k) >> 31);
    } else {
        return x >> k;
    }
}

// x >> k for a k of 0 to 31, rounded down. Adding 2^31 makes x unsigned, and 2^31 >> k is taken off again.
template <vector_path Path>
constexpr int32_t shift_right(int32_t x, int32_t k) {
    if constexpr (Path == vector_path::sse4) {
        const uint32_t biased = static_cast<uint32_t>(x) ^ (uint32_t{1} << 31);
        return static_cast<int32_t>(shift_right<Path>(biased, k) - power_of_two(31 - k));
    } else {
        return x >> k;
    }
}

}  // namespace pfloat

// Rounds down. The functions that shift by a count that varies are compiled for the path that calls them.
template <vector_path Path = vector_path::plain>
constexpr uint64_t pfloat16_to_i64(pfloat16 w) {
    using namespace pfloat;
    const int32_t e = exponent(w);
    const int32_t mantissa = word(w) >> 6;
    if constexpr (Path == vector_path::sse4) {
        // One product serves both directions. A right shift is a left one by 31 less, undone by a fixed shift, on the
        // mantissa biased as in shift_right.
        const bool is_right = e < 0;
        const int32_t k = is_right ? e + 31 + (e == -32) : e;
        const uint32_t operand = static_cast<uint32_t>(mantissa) ^ (is_right ? uint32_t{1} << 31 : 0);
        const uint64_t product = widening_shift_left<Path>(operand, k);
        return is_right ? static_cast<uint32_t>(product >> 31) - power_of_two(k) : product;
    } else {
        const auto whole = static_cast<uint32_t>(shift_right<Path>(mantissa, std::min(std::max(-e, 0), 31)));
        return widening_shift_left<Path>(whole, std::max(e, 0));
    }
}

// x * 2^-offset for an offset of 0 to 16, rounded down and saturated.
template <vector_path Path = vector_path::plain>
constexpr pfloat16 pfloat16_from_i64_exp(uint64_t x, int32_t offset) {
    using namespace pfloat;
    // Whatever does not saturate has its whole mantissa in one of two 32-bit windows.
    constexpr int32_t upper_window = 32 - (mantissa_bits - 1);
    const auto low = static_cast<uint32_t>(x), high = static_cast<uint32_t>(x >> 32);
    const uint32_t upper = high >> upper_window != 0 ? ~0u : (high << (32 - upper_window)) | (low >> upper_window);
    const uint32_t window = high != 0 ? upper : low;
    const int32_t shift = top_bit(static_cast<int32_t>(window >> (mantissa_bits - 1)));
    const int32_t exponent = (high != 0 ? upper_window : 0) + shift - offset;
    const pfloat16 w = field_form(static_cast<int32_t>(shift_right<Path>(window, shift)), exponent);
    return exponent > largest_exponent ? field_form(largest_mantissa, largest_exponent) : w;
}

template <vector_path Path = vector_path::plain>
constexpr pfloat16 pfloat16_from_i64(uint64_t x) {
    return pfloat16_from_i64_exp<Path>(x, 0);
}

// w * factor / 2^bits, rounded. The exponent stays, so a factor above 1 can saturate the mantissa.
constexpr pfloat16 pfloat16_scale(pfloat16 w, int32_t factor, int32_t bits) {
    using namespace pfloat;
    const int32_t mantissa = (rounded_mantissa(w) * factor + (1 << (bits - 1))) >> bits;
    return field_form(std::min(mantissa, largest_mantissa), word(w));
}

// b + weight * (a - b), normalised. Nothing keeps the exponent within its field.
template <vector_path Path = vector_path::plain>
constexpr pfloat16 pfloat16_mix(pfloat16 a, pfloat16 b, int32_t weight_q15) {
    using namespace pfloat;
    constexpr int32_t exponent_step_of_zero = 22;
    const int32_t common = std::max(exponent(a), exponent(b));
    const int32_t aligned_a = shift_right<Path>(rounded_mantissa(a), std::min(common - exponent(a), 16));
    const int32_t aligned_b = shift_right<Path>(rounded_mantissa(b), std::min(common - exponent(b), 16));
    const int32_t mantissa = std::min(aligned_b + (((aligned_a - aligned_b) * weight_q15) >> 15), largest_mantissa);
    const int32_t shift = mantissa_bits - 1 - top_bit(mantissa);
    return sum_form(shift_left<Path>(mantissa, shift), common + (mantissa == 0 ? exponent_step_of_zero : -shift));
}

// The low 32 bits of 4 * trunc(2^30 / mantissa), with 0 taken as 1. Vector units divide only floating-point numbers,
// and a double is precise enough for the quotient to truncate to the same integer.
constexpr int32_t ecns_reciprocal(int32_t mantissa) {
    return static_cast<int32_t>(double{1 << 30} / std::max(mantissa, 1)) << 2;
}

// mantissa * x / 2^16, rounded down.
constexpr int32_t ecns_mul_q16(int32_t mantissa, int32_t x) {
    return mantissa * (x >> 16) + ((mantissa * (x & 0xFFFF)) >> 16);
}

// The low 32 bits of a / b in Q16.
template <vector_path Path = vector_path::plain>
constexpr int32_t pfloat16_div(pfloat16 a, pfloat16 b) {
    using namespace pfloat;
    const int32_t quotient = ecns_mul_q16(rounded_mantissa(a), ecns_reciprocal(rounded_mantissa(b)));
    const int32_t shift = exponent(a) - exponent(b);
    const int32_t right = std::min(std::max(-shift, 0), 31), left = std::max(shift, 0) & 31;
    // Written out, the two shifts vectorise a little better with AVX2 than through the functions.
    const int32_t shifted = Path == vector_path::sse4 ? shift_left<Path>(shift_right<Path>(quotient, right), left)
                                                      : (quotient >> right) << left;
    return shift > 31 ? 0 : shifted;
}

}  // namespace qel::ecns
