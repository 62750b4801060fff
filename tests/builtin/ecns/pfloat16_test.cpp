#include "builtin/ecns/pfloat16.h"

#include <gtest/gtest.h>

#include <random>

namespace qel::ecns {
namespace {

constexpr auto sse4 = vector_path::sse4, plain = vector_path::plain;

TEST(pfloat16, shifts_by_products_give_the_bits_of_shifts) {
    const int32_t values[] = {0, 1, -1, 2, 1000, -1000, 0x12345678, -0x12345678, INT32_MAX, INT32_MIN};
    for (int32_t k = 0; k < 32; ++k) {
        EXPECT_EQ(pfloat::power_of_two(k), uint32_t{1} << k);
        for (const int32_t x : values) {
            const auto u = static_cast<uint32_t>(x);
            EXPECT_EQ(pfloat::shift_right<sse4>(x, k), x >> k) << x << " >> " << k;
            EXPECT_EQ(pfloat::shift_right<sse4>(u, k), u >> k) << u << " >> " << k;
            EXPECT_EQ(pfloat::shift_left<sse4>(x, k), x << k) << x << " << " << k;
            EXPECT_EQ(pfloat::widening_shift_left<sse4>(u, k), uint64_t{u} << k) << u << " << " << k;
        }
    }
}

// Words from -32 up, where a rounded mantissa is never negative, in both forms and with every exponent.
TEST(pfloat16, arithmetic_gives_the_same_bits_with_shifts_by_products) {
    for (int32_t word = -32; word < 1 << 16; ++word) {
        const pfloat16 w{word};
        ASSERT_EQ(pfloat16_to_i64<sse4>(w), pfloat16_to_i64<plain>(w)) << word;
        const uint64_t value = pfloat16_to_i64<plain>(w);
        for (const uint64_t x : {value, value + 1, value * 3, value << 20}) {
            for (const int32_t offset : {0, 7, 16}) {
                ASSERT_EQ(pfloat16_from_i64_exp<sse4>(x, offset), pfloat16_from_i64_exp<plain>(x, offset)) << x;
            }
        }
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> words(-32, (1 << 16) - 1), weights(0, INT16_MAX);
    for (int round = 0; round < 1000000; ++round) {
        const pfloat16 a{words(random)}, b{words(random)};
        const int32_t weight_q15 = weights(random);
        ASSERT_EQ(pfloat16_mix<sse4>(a, b, weight_q15), pfloat16_mix<plain>(a, b, weight_q15))
            << pfloat::word(a) << ' ' << pfloat::word(b) << ' ' << weight_q15;
        ASSERT_EQ(pfloat16_div<sse4>(a, b), pfloat16_div<plain>(a, b)) << pfloat::word(a) << ' ' << pfloat::word(b);
    }
}

}  // namespace
}  // namespace qel::ecns
