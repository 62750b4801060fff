// The gain control with its compressor on, against the plain form and on silence.
#include "bench/contenders.h"
#include "builtin/gain_control/gain_control.h"
#include "builtin/media_driver.h"
#include "builtin/plain_gain_control.h"

using namespace qel;

namespace {

constexpr uint32_t rate_hz = 48000;

void measure(const bench::clip& speech, int gain_db) {
    test::plain_gain_control plain{rate_hz, static_cast<float>(gain_db)};
    constexpr auto library = QEL_MEDIA_LIBRARY(qel_builtin_gc);
    test::media_driver on_speech(library, rate_hz), on_silence(library, rate_hz);
    for (auto* driver : {&on_speech, &on_silence}) test::require_success(driver->set("gc_digital_gain_dB", gain_db));
    // The smoothed gain needs over four seconds of silence to reach the denormals, so a pass plays the clip thrice.
    const auto us = bench::time_per_block_us(
        3 * speech.blocks(),
        {bench::playing(on_speech, speech), bench::playing(plain, speech), bench::falling_silent(on_silence, speech)});
    const std::string name = "gain control at " + std::to_string(gain_db) + " dB";
    bench::report(name + " / plain form", us[0], us[1], 0.3);
    bench::report(name + ", silence / speech", us[2], us[0], 1.2);
}

}  // namespace

int main() {
    const auto speech = bench::clip::noisy_speech(rate_hz);
    for (const int gain_db : {0, 20}) measure(speech, gain_db);
}
