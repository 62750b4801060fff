// Linked against qel_eq.dll alone, so each of these calls goes through one of its exports.
#include <gtest/gtest.h>

#include <algorithm>

#include "builtin/media_driver.h"
#include "qel/eq_interface.h"

namespace qel::test {
namespace {

TEST(qel_eq_dll, exports_a_working_equaliser) {
    void* handle = nullptr;
    ASSERT_EQ(qel_eq_lib_alloc(&handle), 0);

    // The test never sets the corner frequency, so the 16000 read back is a value the library
    // holds by itself.
    qel_media_param high_pass{"filter8_type", 2, 0}, corner{"center_freq8", 0, 0};
    EXPECT_EQ(qel_eq_lib_params_set(&high_pass, &handle), 0);
    EXPECT_EQ(qel_eq_lib_params_get(&corner, &handle), 0);
    EXPECT_EQ(corner.value, 16000);

    // A constant signal is all zero frequency, which a high pass takes away once it has settled,
    // so the last sample is the one to check. The output starts at 1 so that a 0 there must have
    // been written.
    std::vector<int16_t> offset(480, 1000), filtered(480, 1);
    qel_media_buffer input = buffer_over(offset, 48000), output = buffer_over(filtered, 48000);
    EXPECT_EQ(qel_eq_lib_process(&input, &output, &handle), 0);
    EXPECT_EQ(filtered.back(), 0);

    EXPECT_EQ(qel_eq_lib_dealloc(&handle), 0);
    EXPECT_EQ(handle, nullptr);
}

TEST(qel_eq_dll, leaves_an_output_shorter_than_a_block_untouched) {
    void* handle = nullptr;
    ASSERT_EQ(qel_eq_lib_alloc(&handle), 0);
    const std::vector<int16_t> samples(480, 1000);
    qel_media_buffer input = buffer_over(samples, 48000);
    // Only the stated length shrinks; the storage keeps its 480 samples. A block written in spite
    // of it would land in the vector and lower the count of -7.
    for (const uint16_t room : {0, 100, 479}) {
        std::vector<int16_t> beyond(480, -7);
        qel_media_buffer output = buffer_over(beyond, 48000);
        output.frame_length = room;
        EXPECT_NE(qel_eq_lib_process(&input, &output, &handle), 0) << room;
        EXPECT_EQ(std::ranges::count(beyond, -7), 480) << room;
    }
    EXPECT_EQ(qel_eq_lib_dealloc(&handle), 0);
}

}  // namespace
}  // namespace qel::test
