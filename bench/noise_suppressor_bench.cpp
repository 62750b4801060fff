// The noise suppressor after its start-up: against two open ones where the build has them, and on silence.
#include "builtin/ecns/ecns.h"
#include "builtin/media_driver.h"
#include "builtin/plain_path.h"
#include "contenders.h"
#include "other_suppressors.h"

using namespace qel;

namespace {

bench::contender on_plain_path(bench::contender timed) {
    return {[timed](size_t block) {
        const test::plain_path plain;
        timed.process(block);
    }};
}

void measure(uint32_t rate_hz) {
    const auto speech = bench::clip::noisy_speech(rate_hz);
    constexpr auto library = QEL_MEDIA_LIBRARY(qel_builtin_ecns);
    test::media_driver on_speech(library, rate_hz), on_silence(library, rate_hz), plain(library, rate_hz);
    // The clip is longer than the start-up.
    for (auto* driver : {&on_speech, &on_silence, &plain}) driver->run(speech.samples());
    std::vector contenders{bench::playing(on_speech, speech), bench::falling_silent(on_silence, speech),
                           on_plain_path(bench::playing(plain, speech))};
#ifdef QEL_HAS_OTHER_SUPPRESSORS
    contenders.push_back(bench::speexdsp_denoiser(speech, rate_hz));
    contenders.push_back(bench::webrtc_suppressor(speech, rate_hz));
#endif
    const auto us = bench::time_per_block_us(speech.blocks(), contenders);
    const std::string name = "suppressor at " + std::to_string(rate_hz / 1000) + " kHz";
    const std::string against_others = name + " / the faster of these two";
#ifdef QEL_HAS_OTHER_SUPPRESSORS
    bench::report(against_others, us[0], std::min(us[3], us[4]), 0.8);
    bench::report("    SpeexDSP at " + std::to_string(rate_hz) + " Hz", us[3]);
    bench::report("    WebRTC at " + std::to_string(rate_hz) + " Hz", us[4]);
#else
    bench::report(against_others, us[0]);
#endif
    bench::report(name + ", silence / speech", us[1], us[0], 1.2);
    bench::report(name + " without wide vectors", us[2]);
}

}  // namespace

int main() {
    for (const uint32_t rate_hz : {16000, 48000}) measure(rate_hz);
}
