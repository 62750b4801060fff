// Listens for speech during the first two seconds of an instance's audio. Used by one instance's thread.
//
//   block -> log spectrum -> two convolutions -> recurrent network -> mask -> decision
#pragma once

#include <cstdint>
#include <span>

#include "builtin/ecns/voice/voice_analyser.h"
#include "builtin/ecns/voice/voice_decision.h"
#include "builtin/ecns/voice/voice_model.h"
#include "builtin/ecns/voice/voice_network.h"

namespace qel::ecns {

// Holds its own copy of the model, 1.1 MB, so it does not belong on a stack. It allocates nothing.
class voice_detector {
public:
    voice_detector() : voice_detector(shipped_model()) {}
    explicit voice_detector(stored_model model) : model_(model) {}

    // Takes one block of 10 ms at 16000, 44100 or 48000 Hz. Does nothing at another rate, with a shorter block or
    // once the detector has finished.
    void process(std::span<const int16_t> block, uint32_t sample_rate, const voice_parameters& parameters);

    // True from the 201st block on: one block primes the analysis and 200 are judged.
    bool finished() const { return vad_frame_count_ > frame_limit; }
    bool voice_active() const { return decision_.voice_active(); }
    bool voice_settled() const { return decision_.voice_settled(); }

private:
    static constexpr uint32_t frame_limit = 200;

    void judge(std::span<const int16_t> block, const voice_parameters& parameters);

    const voice_model model_;
    voice_analyser analyser_;
    voice_network network_;
    voice_decision decision_;
    uint32_t vad_frame_count_ = 0;
};

}  // namespace qel::ecns
