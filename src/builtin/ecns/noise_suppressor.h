// Suppresses the noise in a stream, hop by hop and one hop late. Touched only by the thread that processes its
// instance.
#pragma once

#include <cstdint>
#include <span>

#include "builtin/ecns/spectral_gains.h"
#include "builtin/ecns/stft.h"

namespace qel::ecns {

class noise_suppressor {
public:
    // The first hop, also after a restart, only primes the analysis and comes out as silence.
    void process(std::span<const int16_t> input, std::span<int16_t> output, int32_t gain_floor_q15);

    // While muted, the audio passes the transforms without gains and nothing is learnt. Un-muting restarts.
    void set_muted(bool muted);

    // Hops since the last restart.
    uint64_t frame_count() const { return ns_frame_count_; }

private:
    stft_analyser analyser_;
    spectral_gains gains_;
    stft_synthesiser synthesiser_;
    uint64_t ns_frame_count_ = 0;
    bool noise_freeze_ = false;
};

}  // namespace qel::ecns
