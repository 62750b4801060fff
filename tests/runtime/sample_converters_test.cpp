#include "runtime/sample_converters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace qel {
namespace {

int16_t plainly_quantised(float sample) {
    const float rounded = std::round(sample * 32767.0f);
    return std::isnan(rounded) ? 0 : static_cast<int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
}

template <class Converter>
std::vector<int16_t> narrowed(const std::vector<float>& samples, Converter convert) {
    std::vector<int16_t> result(samples.size());
    convert(result, samples);
    return result;
}

TEST(sample_converters, round_every_half_and_its_neighbours_away_from_zero) {
    std::vector<float> samples;
    for (int step = -32770; step <= 32770; ++step) {
        const float half = (step + 0.5f) / 32767.0f;
        samples.insert(samples.end(), {std::nextafter(half, -2.0f), half, std::nextafter(half, 2.0f)});
    }
    const auto result = narrowed(samples, float_to_int16);
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(result[i], plainly_quantised(samples[i])) << samples[i];
}

TEST(sample_converters, saturate_instead_of_wrapping_and_silence_what_is_not_a_number) {
    const std::vector<float> samples{1.5f, -1.5f, NAN, 1e30f, -1e30f, INFINITY, -INFINITY, 0.5f, -1.0f, 2.5f, -NAN};
    using pcm = std::vector<int16_t>;
    EXPECT_EQ(narrowed(samples, float_to_int16),
              (pcm{32767, -32768, 0, 32767, -32768, 32767, -32768, 16384, -32767, 32767, 0}));
    EXPECT_EQ(narrowed(samples, float_to_int16_scaled{2.0f}),
              (pcm{24575, -24575, 0, 32767, -32768, 32767, -32768, 8192, -16384, 32767, 0}));
    EXPECT_EQ(narrowed(samples, float_to_int16_truncated), (pcm{1, -1, 0, 32767, -32768, 32767, -32768, 0, -1, 2, 0}));
    EXPECT_EQ(narrowed({0.0f, 0.1f}, float_to_int16_scaled{0.0f}), (pcm{0, 32767}));
}

TEST(sample_converters, divide_exactly_and_bring_every_16_bit_value_back) {
    std::vector<int16_t> values(65536 + 3);
    std::iota(values.begin(), values.end(), -32768);
    std::vector<float> samples(values.size());
    int16_to_float(samples, values);
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(samples[i], static_cast<float>(values[i] / 32767.0));
    EXPECT_EQ(narrowed(samples, float_to_int16), values);
}

void expect_planes_to_match(size_t channels, size_t frames) {
    constexpr int16_t untouched = 77;
    std::vector<float> interleaved(channels * frames), joined(channels * frames);
    for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = 1.2f * std::sin(1.0f + i);
    std::vector pcm(channels, std::vector<int16_t>(frames + 1, untouched));
    std::vector copies(channels, std::vector<float>(frames + 1, untouched));
    const std::vector<std::span<int16_t>> pcm_planes(pcm.begin(), pcm.end());

    float_to_planar_int16(interleaved, pcm_planes);
    planar_int16_to_float(pcm_planes, joined);
    deinterleave_32(interleaved, std::vector<std::span<float>>(copies.begin(), copies.end()));

    for (size_t i = 0; i < interleaved.size(); ++i) {
        ASSERT_EQ(pcm[i % channels][i / channels], plainly_quantised(interleaved[i]));
        ASSERT_EQ(joined[i], plainly_quantised(interleaved[i]) / 32767.0f);
        ASSERT_EQ(copies[i % channels][i / channels], interleaved[i]);
    }
    for (size_t c = 0; c < channels; ++c) EXPECT_TRUE(pcm[c].back() == untouched && copies[c].back() == untouched);
}

TEST(sample_converters, split_and_join_any_number_of_channels_and_frames) {
    for (size_t channels = 0; channels <= 5; ++channels) {
        for (size_t frames : {0, 3, 4, 441}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << frames << " frames");
            expect_planes_to_match(channels, frames);
        }
    }
}

}  // namespace
}  // namespace qel
