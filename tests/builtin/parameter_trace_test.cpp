/*
 * Captures what trace_set prints for one value at a time and compares the whole line, newline
 * included.
 */
#include "builtin/parameter_trace.h"

#include <gtest/gtest.h>

#include <limits>

#include "builtin/standard_output.h"

namespace qel::test {
namespace {

TEST(parameter_trace, prints_any_value_with_six_decimals) {
    using limits = std::numeric_limits<float>;
    // The float nearest to 3280.9 lies just below it, hence 3280.899902. The small negative keeps
    // its sign after rounding to zero.
    const std::pair<float, std::string> cases[] = {
        {3280.9f, "3280.899902"},
        {-1e-9f, "-0.000000"},
        {limits::lowest(), "-340282346638528859811704183484516925440.000000"},
        {limits::infinity(), "inf"},
        {limits::quiet_NaN(), "nan"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(standard_output_of([&] { trace_set("level", value); }), "SET level = " + text + "\n");
    }
}

}  // namespace
}  // namespace qel::test
