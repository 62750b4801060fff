#include "builtin/ecns/stft.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "builtin/ecns/fixed_point.h"
#include "builtin/ecns/log_spectrum.h"

namespace qel::ecns {
namespace {

complex_block spectrum_of_constant(int16_t value, size_t hop_length) {
    const std::vector<int16_t> hop(hop_length, value);
    stft_analyser analyser;
    complex_block spectrum;
    analyser.prime(hop);
    analyser.analyse(hop, spectrum);
    return spectrum;
}

// The largest error of random samples that are analysed, amplified as a spectrum and synthesised.
int round_trip_error(size_t hop_length, int amplitude, int gain) {
    std::minstd_rand random;
    stft_analyser analyser;
    stft_synthesiser synthesiser;
    std::vector<int16_t> previous(hop_length), current(hop_length), output(hop_length);
    int error = 0;
    for (int frame = 0; frame < 20; ++frame, previous = current) {
        for (int16_t& sample : current) sample = static_cast<int16_t>(random() % (2 * amplitude) - amplitude);
        complex_block spectrum;
        analyser.analyse(current, spectrum);
        for (size_t k = 0; k < fft_points; ++k) spectrum.re[k] *= gain, spectrum.im[k] *= gain;
        synthesiser.synthesise(spectrum, output);
        for (size_t i = 0; i < hop_length; ++i)
            error = std::max(error, std::abs(output[i] - sat16(previous[i] * gain)));
    }
    return error;
}

TEST(stft, constant_signal_gives_its_known_spectrum) {
    const complex_block spectrum = spectrum_of_constant(1000, long_hop);
    EXPECT_EQ(spectrum.re[0], 13037124);
    EXPECT_EQ(spectrum.im[0], -1124);
    EXPECT_EQ(spectrum.re[1], -3393998);
    EXPECT_EQ(spectrum.im[1], -8193845);
    EXPECT_EQ(spectrum_of_constant(1000, short_hop).re[0], 11978374);
}

TEST(stft, synthesis_returns_the_previous_hop_at_any_level) {
    for (const size_t hop_length : {long_hop, short_hop}) {
        EXPECT_LE(round_trip_error(hop_length, 100, 1), 2);
        EXPECT_LE(round_trip_error(hop_length, 32768, 1), 64);
        // Only this one is loud enough to make the inverse transform shift, and the output saturate.
        EXPECT_LE(round_trip_error(hop_length, 2000, 64), 128);
    }
}

TEST(log_spectrum, bins_give_their_known_log_powers) {
    constexpr int offset = 4258;
    complex_block spectrum{.re = {16384, 300, 1, 0, -(1 << 20)}, .im = {-32768, 400, 0, 0, -(1 << 20)}};
    std::array<int16_t, bin_count> log_power;
    ecns_log_power_spectrum(spectrum, log_power);
    EXPECT_EQ(log_power[0] + offset, 9936);
    EXPECT_EQ(log_power[1] + offset, 6363);
    EXPECT_EQ(log_power[2] + offset, 0);
    EXPECT_EQ(log_power[3] + offset, -710);
    EXPECT_EQ(log_power[4] + offset, 14550);  // 512 * ln(2^41)
    EXPECT_EQ(log_power[256] + offset, 10646);
}

TEST(log_spectrum, features_are_centred_scaled_and_limited) {
    std::array<int16_t, bin_count> values{1000, 999, 16000, -5000};
    const std::array<int16_t, bin_count> mean{200, 1000, 0, 5000}, scale_q15{16384, 1, 32767, 32767};
    ecns_normalise_features(values, mean, scale_q15);
    EXPECT_EQ(values, (std::array<int16_t, bin_count>{400, -1, 8191, -8192}));
}

}  // namespace
}  // namespace qel::ecns
