// The shipped model at work. model/README.md says where the recording comes from; the model was not trained on it.
#include "builtin/ecns/voice/voice_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace qel::ecns {
namespace {

// Two seconds and a block, in steps of 16-bit samples.
class scene {
public:
    // 201 blocks of 10 ms, which is a whole number of samples at each tested rate: 441 a block at
    // 44100 Hz.
    explicit scene(uint32_t rate_hz) : rate_hz_(rate_hz), samples_(201 * rate_hz / 100) {}

    scene& with_hiss(double peak) {
        return with([&](double) { return peak * noise(); });
    }

    scene& with_hum(double peak) {
        // The seventh power of a sine keeps the 50 Hz tone and adds its third, fifth and seventh
        // harmonics, at 150, 250 and 350 Hz.
        return with([&](double seconds) { return peak * std::pow(std::sin(2 * std::numbers::pi * 50 * seconds), 7); });
    }

    scene& with_typing(double peak) {
        // A click starts every 0.17 s and fades by a factor e in 5 ms. The offset of 0.05 s puts
        // the first one at 0.12 s.
        return with(
            [&](double seconds) { return peak * noise() * std::exp(-std::fmod(seconds + 0.05, 0.17) / 0.005); });
    }

    // At about -30 dBFS.
    scene& with_greeting(double onset_seconds) {
        std::vector<int16_t> greeting(6400);
        std::ifstream file(QEL_GREETING_FILE, std::ios::binary);
        EXPECT_TRUE(file.read(reinterpret_cast<char*>(greeting.data()), greeting.size() * sizeof(int16_t)));
        return with([&](double seconds) {
            // The recording is 0.4 s at 16 kHz and is resampled by linear interpolation. Stopping
            // one sample before its end keeps index + 1 inside the vector.
            const double position = (seconds - onset_seconds) * 16000;
            if (position < 0 || position >= greeting.size() - 1) return 0.0;
            const auto index = static_cast<size_t>(position);
            return std::lerp(greeting[index], greeting[index + 1], position - index) / 6;
        });
    }

    // Plays the scene to a new detector in blocks of 10 ms and gives the time at the end of the
    // block that settled it, or nothing if no block did. The scene is left as it was, so it can be
    // played again.
    std::optional<double> seconds_until_settled() const {
        const auto detector = std::make_unique<voice_detector>();
        const size_t length = rate_hz_ / 100;
        for (size_t block = 0; block < samples_.size() / length; ++block) {
            detector->process(std::span(samples_).subspan(block * length, length), rate_hz_, {});
            if (detector->voice_settled()) return (block + 1) / 100.0;
        }
        return std::nullopt;
    }

private:
    // Rounds each sound and adds it to what is already there, so calls can be chained to mix
    // several. The samples are 16 bits wide, so the peaks of a mix have to fit together.
    scene& with(auto sound) {
        for (size_t i = 0; i < samples_.size(); ++i)
            samples_[i] += std::lround(sound(static_cast<double>(i) / rate_hz_));
        return *this;
    }

    // Uniform from -1 to 1. The generator keeps its default seed, so a scene built the same way
    // has the same noise on each run.
    double noise() { return 2.0 * random_() / random_.max() - 1; }

    uint32_t rate_hz_;
    std::vector<int16_t> samples_;
    std::mt19937 random_;
};

class shipped_detector : public testing::TestWithParam<uint32_t> {
protected:
    static scene silence() { return scene(GetParam()); }
    static std::vector<scene> backgrounds() {
        // The with_ calls return references to temporaries, which live until the vector has copied
        // them.
        return {silence(), silence().with_hiss(500), silence().with_hum(600),
                silence().with_hiss(30).with_typing(5000)};
    }
};

TEST_P(shipped_detector, settles_within_200_ms_of_speech_and_not_before) {
    double onset_seconds = 0.3;
    for (scene& background : backgrounds()) {
        // A scene that never settles counts as 9 s, which leaves a delay of at least 7.8 s and
        // fails the upper bound. Settling before the onset gives a negative delay and fails the
        // lower one.
        const double delay =
            background.with_greeting(onset_seconds).seconds_until_settled().value_or(9) - onset_seconds;
        EXPECT_TRUE(delay > 0 && delay <= 0.2) << delay << " s after " << onset_seconds;
        // The onsets are 0.3, 0.6, 0.9 and 1.2 s, so even the last greeting ends at 1.6 s, inside
        // the scene.
        onset_seconds += 0.3;
    }
}

TEST_P(shipped_detector, never_settles_on_silence_hiss_hum_or_typing) {
    for (const scene& background : backgrounds()) EXPECT_EQ(background.seconds_until_settled(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(rates, shipped_detector, testing::Values(16000, 44100, 48000),
                         testing::PrintToStringParamName());

TEST(voice_detector, counts_only_whole_blocks_at_its_rates_and_stops_after_201) {
    const auto detector = std::make_unique<voice_detector>();
    const std::vector<int16_t> block(480);
    for (int i = 0; i < 200; ++i) detector->process(block, 48000, {});
    // Neither a rate of 32000 Hz nor a block one sample short may count. If either did, the
    // detector would be finished here, after 200 good blocks, instead of after the next one.
    detector->process(block, 32000, {});
    detector->process(std::span(block).first(479), 48000, {});
    EXPECT_FALSE(detector->finished());
    detector->process(block, 48000, {});
    EXPECT_TRUE(detector->finished());
    // Once finished, the detector must stay inactive even when a block comes with a threshold of
    // 0.
    detector->process(block, 48000, {.ltnr_voice_nr_over_thd_cnt_thd = 0});
    EXPECT_FALSE(detector->voice_active());
}

}  // namespace
}  // namespace qel::ecns
