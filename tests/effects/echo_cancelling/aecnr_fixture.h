// What the tests of the echo-cancelling effect share.
#pragma once

#include "effects/effect_fixture.h"

namespace qel::test {

constexpr GUID speech_mode = AUDIO_SIGNALPROCESSINGMODE_SPEECH;
inline const property suppressor_on{a(9991), 1};

class aecnr_fixture : public effect_fixture {
protected:
    hosted_effect start(const stream_options& options = {}) {
        return {library, effect_id::echo_cancelling, device, options};
    }

    // Sets all that the main library needs in order to run, whichever record is used.
    void switch_on(uint32_t library_flags = 0) {
        tune({processing_on, {a(9987), library_flags}, {a(1), 50}, {b(15), 1}});
        device[store::user].set({a(1), 50});
        device[store::volatiles].set({b(15), 1});
    }

    // Periods of zeros with their reference, until the library has run on them and its output flows.
    static void run_in(hosted_effect& effect, uint32_t reference_channels = 0) {
        for (int period = 0; period < 12; ++period) {
            if (reference_channels) effect.accept_reference(samples(480 * reference_channels));
            effect.warm_up(1);
        }
    }
};

// Keeps a stand-in library of either interface inside its next call until the test lets it go.
struct held_call {
    explicit held_call(library_control& control) {
        control.context = this;
        control.on_process_int16 = hold<int16_t>;
        control.on_process_float = hold<float>;
    }

    template <class Sample>
    static void hold(void* self, const library_blocks<Sample>&) {
        static_cast<held_call*>(self)->entered.set();
        static_cast<held_call*>(self)->released.wait();
    }

    event entered, released;
};

}  // namespace qel::test
