// The noise suppressor during and after its start-up: against two open ones where the build has them, and on silence.
#include <array>
#include <list>
#include <optional>

#include "bench/contenders.h"
#include "bench/other_suppressors.h"
#include "builtin/ecns/ecns.h"
#include "builtin/ecns/instance.h"
#include "builtin/media_driver.h"
#include "builtin/narrower_path.h"

using namespace qel;

namespace {

constexpr auto library = QEL_MEDIA_LIBRARY(qel_builtin_ecns);

// Only process is carried over, so this suits contenders without a prepare step, such as those of
// playing. One from falling_silent would lose the clip that has to come before its silence. The
// narrower_path object ends with the block, before another contender has its turn.
bench::contender on_path(vector_path path, bench::contender timed) {
    return {[path, timed](size_t block) {
        const test::narrower_path narrower(path);
        timed.process(block);
    }};
}

void measure(uint32_t rate_hz) {
    const auto speech = bench::clip::noisy_speech(rate_hz);
    // The contenders keep references to these drivers, which therefore have to be declared outside
    // the list and outlive the timing. Each has its own, so that none hears what another was
    // given.
    test::media_driver on_speech(library, rate_hz), on_silence(library, rate_hz), sse4(library, rate_hz),
        plain(library, rate_hz);
    // The clip is longer than the start-up.
    for (auto* driver : {&on_speech, &on_silence, &sse4, &plain}) driver->run(speech.samples());
    // Positions 0 to 3 are in every build, while 4 and 5 exist only with the other suppressors, so
    // us[4] and us[5] may be read only under the same condition.
    std::vector contenders{bench::playing(on_speech, speech), bench::falling_silent(on_silence, speech),
                           on_path(vector_path::sse4, bench::playing(sse4, speech)),
                           on_path(vector_path::plain, bench::playing(plain, speech))};
#ifdef QEL_HAS_OTHER_SUPPRESSORS
    contenders.push_back(bench::speexdsp_denoiser(speech, rate_hz));
    contenders.push_back(bench::webrtc_suppressor(speech, rate_hz));
#endif
    const auto us = bench::time_per_block_us(speech.blocks(), contenders);
    const std::string name = "suppressor at " + std::to_string(rate_hz / 1000) + " kHz";
    // "These two" are the rows for SpeexDSP and WebRTC, which are printed directly after the first
    // row that uses this text. Keep the reports in that order.
    const std::string against_others = " / the faster of these two";
    const std::string without_avx2 = name + ", SSE4.2 only" + against_others;
    const std::string as_plain = name + ", plain x86-64" + against_others;
#ifdef QEL_HAS_OTHER_SUPPRESSORS
    const double faster_other = std::min(us[4], us[5]);
    bench::report(name + against_others, us[0], faster_other, 0.8);
    bench::report("    SpeexDSP at " + std::to_string(rate_hz) + " Hz", us[4]);
    bench::report("    WebRTC at " + std::to_string(rate_hz) + " Hz", us[5]);
    bench::report(without_avx2, us[2], faster_other, 0.8);
    bench::report(as_plain, us[3], faster_other, 0.8);
#else
    bench::report(name + against_others, us[0]);
    bench::report(without_avx2, us[2]);
    bench::report(as_plain, us[3]);
#endif
    bench::report(name + ", silence / speech", us[1], us[0], 1.2);
}

// The instances of a pass are all kept, so that each has to fault in fresh pages as a real one does.
double creation_time_us(uint32_t rate_hz) {
    std::list<test::media_driver> instances;
    // The block number is ignored: each call adds one instance. Clearing happens in prepare, so
    // destruction is not timed.
    const bench::contender creating{[&](size_t) { instances.emplace_back(library, rate_hz); },
                                    [&] { instances.clear(); }};
    // Ten blocks fit in one stretch, so this is the mean over ten creations in the best pass.
    return bench::time_per_block_us(10, {creating})[0];
}

void measure_start_up() {
    constexpr uint32_t rate_hz = 48000;
    // This is 2 s of the clip's four. It must not exceed speech.blocks(), because the block number
    // below is not wrapped.
    constexpr size_t detector_blocks = 200;
    const auto speech = bench::clip::noisy_speech(rate_hz);
    std::optional<test::media_driver> driver;
    std::array<int16_t, rate_hz / 100> output;
    // Every pass gets a new driver, as the best times count: a driver that was kept would be past
    // its start-up in later passes, and those would hide its cost. The optional is empty until
    // prepare has run, which happens before the first block.
    std::vector<bench::contender> contenders{{[&](size_t block) { driver->process(speech.block(block), output); },
                                              [&] { driver.emplace(library, rate_hz); }}};
    const std::string detecting = "suppressor at 48 kHz with its voice detector running / WebRTC";
    const std::string creating = "creating a suppressor / WebRTC";
#ifdef QEL_HAS_OTHER_SUPPRESSORS
    contenders.push_back(bench::webrtc_suppressor(speech, rate_hz));
    const auto us = bench::time_per_block_us(detector_blocks, contenders);
    bench::report(detecting, us[0], us[1], 12);
    // The baseline is WebRTC's time for one block, so at 5 microseconds a block creation may take
    // 600.
    bench::report(creating, creation_time_us(rate_hz), us[1], 120);
#else
    bench::report(detecting, bench::time_per_block_us(detector_blocks, contenders)[0]);
    bench::report(creating, creation_time_us(rate_hz));
#endif
    // The two values are megabytes here, not times. An instance of 1,040,000 bytes gives 1.04 /
    // 1.3 = 0.8, and the target of 1 is met up to 1.3 MB.
    bench::report("size of a suppressor / its allowance, in MB", sizeof(ecns::ecns_instance) / 1e6, 1.3, 1);
}

}  // namespace

int main() {
    for (const uint32_t rate_hz : {16000, 48000}) measure(rate_hz);
    measure_start_up();
}
