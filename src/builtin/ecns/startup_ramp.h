// Holds the output down while the suppressor has yet to learn the noise. Touched only by the thread that processes its
// instance.
//
// The gain rises from 0 to about the gain floor over the ramp time and is 1 after that. While the output keeps more
// than half of the input's peak, the noise is evidently still getting through, and the ramp time is stretched.
#pragma once

#include <cstdint>
#include <span>

#include "builtin/ecns/framing.h"

namespace qel::ecns {

class startup_ramp {
public:
    // `suppressed` is what the suppressor gave for `input`, in its hop number `frame_count`.
    void attenuate(std::span<const int16_t> input, std::span<int16_t> suppressed, const framing& framing,
                   uint64_t frame_count, int32_t gain_floor_q15);

private:
    struct hop_measures;

    float choose_gain(const hop_measures& hop, const framing& framing);

    float ramp_time_stretched_s_ = 0;  // Kept even when the suppressor restarts.
};

}  // namespace qel::ecns
