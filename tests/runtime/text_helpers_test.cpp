#include <gtest/gtest.h>

#include <regex>

#include "runtime/clock.h"
#include "runtime/log.h"

namespace qel::test {
namespace {

TEST(text_helpers, tell_the_time_of_day_in_nanoseconds_whose_last_two_digits_are_zero) {
    const std::string text = time_text();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{7}00)"))) << text;
    EXPECT_TRUE(std::regex_match(local_time_stamp(), std::wregex(LR"(20\d{15})")));
}

TEST(text_helpers, convert_wide_text_to_utf8_or_to_nothing_at_all) {
    EXPECT_EQ(wstring_to_utf8(L"VXAR3001.dll"), "VXAR3001.dll");
    EXPECT_EQ(wstring_to_utf8(L"Z\u00FCrich \u20AC \U0001F3A4"), "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x8E\xA4");
    EXPECT_EQ(wstring_to_utf8(std::wstring{L'a', wchar_t(0xD800), L'b'}), "");
    EXPECT_EQ(wstring_to_utf8(L""), "");
}

}  // namespace
}  // namespace qel::test
