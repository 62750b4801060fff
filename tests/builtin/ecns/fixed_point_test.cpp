#include "builtin/ecns/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel::ecns {
namespace {

TEST(fixed_point, curves_hit_their_known_values_and_ends) {
    EXPECT_EQ(ecns_log2_q16(1), -16 << 16);
    EXPECT_EQ(ecns_log2_q16(3), -944704);
    EXPECT_EQ(ecns_log2_q16(INT32_MAX), 15 << 16);
    EXPECT_EQ(ecns_log2_q9(0), 0);
    EXPECT_EQ(ecns_log2_q9(1), -14 << 9);
    EXPECT_EQ(ecns_log2_q9(100), -3767);
    EXPECT_EQ(ecns_tanh(8192), 12477);
    EXPECT_EQ(ecns_tanh(INT16_MIN), -16365);
    EXPECT_EQ(ecns_sigmoid(INT16_MIN), 9);
    EXPECT_EQ(ecns_sigmoid(4096), 11977);
    EXPECT_EQ(ecns_sigmoid(INT16_MAX), 16374);
}

TEST(fixed_point, curves_follow_the_real_functions_over_every_argument) {
    for (int16_t x = INT16_MAX; x > 0; --x) {
        ASSERT_NEAR(ecns_log2_q16(x), std::log2(x / 65536.0) * 65536, 4) << x;
        ASSERT_NEAR(ecns_log2_q9(x), std::log2(x / 16384.0) * 512, 2) << x;
        ASSERT_NEAR(ecns_tanh(x), std::tanh(x / 8192.0) * 16384, 128) << x;
        ASSERT_NEAR(ecns_sigmoid(-x), 16384 / (1 + std::exp(x / 4096.0)), 64) << x;
    }
}

}  // namespace
}  // namespace qel::ecns
