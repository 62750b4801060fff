#include "builtin/ecns/noise_suppressor.h"

#include <algorithm>

namespace qel::ecns {

void noise_suppressor::process(std::span<const int16_t> input, std::span<int16_t> output, int32_t gain_floor_q15) {
    if (ns_frame_count_++ == 0) {
        analyser_.prime(input);
        std::ranges::fill(output, 0);
        return;
    }
    complex_block spectrum;
    analyser_.analyse(input, spectrum);
    if (!noise_freeze_) gains_.apply(spectrum, gain_floor_q15);
    synthesiser_.synthesise(spectrum, output);
}

// A restart leaves the synthesiser's overlap, which fades out in the hop after the silent one.
void noise_suppressor::set_muted(bool muted) {
    if (noise_freeze_ && !muted) {
        gains_ = {};
        ns_frame_count_ = 0;
    }
    noise_freeze_ = muted;
}

}  // namespace qel::ecns
