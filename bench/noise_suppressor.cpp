// The noise suppressor after its start-up, against the faster of two open ones where the build has them.
#include <array>
#include <memory>

#include "builtin/ecns/ecns.h"
#include "builtin/media_driver.h"
#include "builtin/plain_path.h"
#include "harness.h"
#include "other_suppressors.h"

namespace qel::bench {
namespace {

// A suppressor that has heard the whole of `speech` before each pass, which is well past its start-up.
contender suppressor_on(const clip& timed, const clip& speech, uint32_t rate_hz) {
    // The driver is shared because process and prepare must act on the same instance, and because
    // std::function copies its callable: copies of the contender still use one driver.
    const auto driver = std::make_shared<test::media_driver>(QEL_MEDIA_LIBRARY(qel_builtin_ecns), rate_hz);
    return {.process =
                [driver, &timed](size_t block) {
                    // Room for the longest block, 480 samples at 48 kHz; at 16 kHz a block has
                    // 160.
                    std::array<int16_t, 480> output;
                    test::require_success(driver->process(timed.block(block), output));
                },
            .prepare = [driver, &speech] { driver->run(speech.samples()); }};
}

// The plain_path object lives for one block only. The contenders take turns on one thread, so an
// object that lasted longer would still exist during the others' blocks. The prepare step is
// passed on as it is, outside that lifetime.
contender on_plain_path(const contender& wide) {
    const auto process = [wide](size_t block) {
        const test::plain_path plain;
        wide.process(block);
    };
    return {process, wide.prepare};
}

void measure(uint32_t rate_hz) {
    const clip speech = clip::noisy_speech(rate_hz), silence = speech.silenced();
    // The results are read by position: 0 is speech, 1 silence, 2 the plain path, and 3 and 4 the
    // open suppressors if they are built in. Add new contenders at the end or renumber the
    // reports.
    std::vector contenders{suppressor_on(speech, speech, rate_hz), suppressor_on(silence, speech, rate_hz),
                           on_plain_path(suppressor_on(speech, speech, rate_hz))};
#ifdef QEL_HAS_OTHER_SUPPRESSORS
    contenders.insert(contenders.end(), {speexdsp_denoiser(speech, rate_hz), webrtc_suppressor(speech, rate_hz)});
#endif
    const std::vector<double> times_us = time_per_block_us(speech.blocks(), contenders);
    const std::string name = "suppressor, " + std::to_string(rate_hz / 1000) + " kHz";
    const std::string on_speech = name + ", against the faster of SpeexDSP and WebRTC";
#ifdef QEL_HAS_OTHER_SUPPRESSORS
    // If the two take 10 and 8 microseconds, the baseline is 8 and the target is met up to 6.4.
    report(on_speech, times_us[0], std::min(times_us[3], times_us[4]), 0.8);
    report(name + ": SpeexDSP's denoiser", times_us[3]);
    report(name + ": WebRTC's suppressor", times_us[4]);
#else
    report(on_speech, times_us[0]);
#endif
    report(name + ", silence after speech against speech", times_us[1], times_us[0], 1.2);
    report(name + ", without wide vectors", times_us[2]);
}

}  // namespace
}  // namespace qel::bench

int main() {
    for (const uint32_t rate_hz : {16000, 48000}) qel::bench::measure(rate_hz);
}
