#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "host/src_pair.h"
#include "params/sample_rates.h"

namespace qel {
namespace {

constexpr double amplitude = 0.5;
constexpr size_t settling_blocks = 2;
// Ten blocks hold a whole number of cycles of any multiple of 10 Hz.
constexpr size_t measured_blocks = 10;

double phase_at(size_t sample, double tone_hz, uint32_t rate) {
    return 2 * std::numbers::pi * tone_hz * sample / rate;
}

double decibels(double level) {
    return 20 * std::log10(level / amplitude);
}

// Runs a tone through one direction, while the other is kept busy with something else.
std::vector<float> convert_tone(block_resampler& resampler, bool forward, double tone_hz, uint32_t from, uint32_t to) {
    std::vector<float> block(from / 100), room(2000), result;
    const std::vector<float> other(to / 100, 1.0f);
    for (size_t index = 0, sample = 0; index < settling_blocks + measured_blocks; ++index) {
        for (float& value : block) value = static_cast<float>(amplitude * std::sin(phase_at(sample++, tone_hz, from)));
        forward ? resampler.backward(other, room) : resampler.forward(other, room);
        const auto produced = forward ? resampler.forward(block, room) : resampler.backward(block, room);
        EXPECT_EQ(produced.size(), to / 100);
        if (index >= settling_blocks) result.insert(result.end(), produced.begin(), produced.end());
    }
    return result;
}

double peak_of(const std::vector<float>& samples) {
    return std::abs(*std::ranges::max_element(samples, {}, [](float sample) { return std::abs(sample); }));
}

// Subtracts the tone and returns its amplitude. What remains is images, and any glitch at the edge of a block.
double remove_tone(std::vector<float>& samples, double tone_hz, uint32_t rate) {
    std::complex<double> tone;
    for (size_t i = 0; i < samples.size(); ++i)
        tone += double{samples[i]} * std::polar(1.0, -phase_at(i, tone_hz, rate));
    tone *= 2.0 / samples.size();
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] -= (tone * std::polar(1.0, phase_at(i, tone_hz, rate))).real();
    return std::abs(tone);
}

void expect_clean_conversion(block_resampler& resampler, bool forward, uint32_t from, uint32_t to) {
    const double nyquist_hz = std::min(from, to) / 2.0;
    for (const double share : {0.05, 0.43, 0.8}) {
        const double tone_hz = 10 * std::floor(share * nyquist_hz / 10);
        std::vector<float> result = convert_tone(resampler, forward, tone_hz, from, to);
        EXPECT_NEAR(decibels(remove_tone(result, tone_hz, to)), 0.0, 0.1) << from << " to " << to << ", " << tone_hz;
        EXPECT_LT(decibels(peak_of(result)), -80.0) << from << " to " << to << ", " << tone_hz;
    }
    for (const double share : {1.01, 1.03, 1.07, 1.2, 1.9, 2.7, 5.3}) {
        const double tone_hz = share * nyquist_hz;
        if (tone_hz >= from / 2.0) break;
        EXPECT_LT(decibels(peak_of(convert_tone(resampler, forward, tone_hz, from, to))), -80.0)
            << from << " to " << to << ", " << tone_hz;
    }
}

TEST(resampler, passes_tones_level_and_without_aliases_or_glitches_between_all_supported_rates) {
    for (const uint32_t first : supported_sample_rates.rates_hz) {
        for (const uint32_t second : supported_sample_rates.rates_hz) {
            if (second >= first) break;
            block_resampler resampler(first, first / 100, second, second / 100);
            expect_clean_conversion(resampler, true, first, second);
            expect_clean_conversion(resampler, false, second, first);
        }
    }
}

TEST(resampler, copies_between_equal_rates) {
    const auto pair = make_src_pair(48000, 480);
    std::vector<float> block(480), room(480);
    for (size_t i = 0; i < block.size(); ++i) block[i] = std::sin(static_cast<float>(i * i));
    EXPECT_TRUE(std::ranges::equal(pair->to_48k.forward(block, room), block));
    EXPECT_EQ(pair->to_16k.forward(block, room).size(), 160u);
}

TEST(resampler, produces_nothing_from_an_overlong_block_or_an_impossible_rate) {
    std::vector<float> block(481), room(480);
    EXPECT_TRUE(src_pair(48000, 480).to_16k.forward(block, room).empty());
    EXPECT_TRUE(src_pair(0, 481).to_48k.forward(block, room).empty());
}

}  // namespace
}  // namespace qel
