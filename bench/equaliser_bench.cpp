// The equaliser with eight active bands, against the plain cascade and on silence.
#include "bench/contenders.h"
#include "builtin/eq_driver.h"
#include "builtin/plain_equaliser.h"

using namespace qel;
using enum eq::filter_type;

// A peaking band at 0 dB would pass the signal unchanged, so all six have some other gain. The
// 0.7071 of the two outer bands is 1/√2, the Q of a Butterworth section.
constexpr eq::eq_params voice_curve{{{high_pass, 0, 80, 0.7071f},
                                     {peaking, -3, 250, 1},
                                     {peaking, -2, 500, 2},
                                     {peaking, 2, 1000, 1},
                                     {peaking, 4, 2500, 1.5f},
                                     {peaking, 3, 4000, 1},
                                     {peaking, -4, 7000, 4},
                                     {low_pass, 0, 16000, 0.7071f}}};

int main() {
    const auto speech = bench::clip::noisy_speech(test::eq_driver::rate_hz);
    test::plain_equaliser plain(voice_curve);
    // Contenders take turns within a pass, so speech and silence need an equaliser each; in a
    // shared one the speech would keep refreshing the states that should decay.
    test::eq_driver on_speech, on_silence;
    on_speech.set_all(voice_curve);
    on_silence.set_all(voice_curve);
    const auto us = bench::time_per_block_us(
        speech.blocks(),
        {bench::playing(on_speech, speech), bench::playing(plain, speech), bench::falling_silent(on_silence, speech)});
    bench::report("equaliser, eight bands / plain cascade", us[0], us[1], 0.5);
    // Filter states that decay into denormals would show here as a ratio well above 1.
    bench::report("equaliser, silence / speech", us[2], us[0], 1.2);
}
