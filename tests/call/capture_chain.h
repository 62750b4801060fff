// The capture side of a call as Windows chains it on one endpoint: the pre-processing effect, then the echo-cancelling
// effect. Both take their settings from the endpoint.
#pragma once

#include "engine/hosted_effect.h"

namespace qel::test {

// The echo canceller takes the place of the endpoint's first 16 kHz library.
inline void install_echo_canceller(const engine::installation& library) {
    std::filesystem::copy_file(program_folder() / "echo_canceller.dll", library / "VXAR3001.dll");
}

inline void switch_main_library(engine::endpoint& device, bool on) {
    device.change(engine::store::user, {engine::a(1), 50});
    device.change(engine::store::volatiles, {engine::b(15), on});
}

class capture_chain {
public:
    // Its libraries are loaded when this returns.
    capture_chain(const engine::installation& library, engine::endpoint& device, stream_format format)
        : preprocess_(library, engine::effect_id::preprocess, device, {.format = format}),
          canceller_(library, engine::effect_id::echo_cancelling, device, {.format = format, .reference_channels = 1}) {
        const engine::samples silence(format.frames_10ms() * format.channels), no_reference(480);
        for (int period = 0; period < 2; ++period) process(silence, no_reference);
    }

    // The microphones, and what the loudspeaker played meanwhile, in mono at 48 kHz.
    engine::samples process(std::span<const float> microphones, std::span<const float> reference) {
        canceller_.accept_reference(reference);
        return canceller_.process(preprocess_.process(microphones));
    }

private:
    engine::hosted_effect preprocess_;
    engine::hosted_effect canceller_;
};

}  // namespace qel::test
