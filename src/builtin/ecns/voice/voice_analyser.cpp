/*
 * Brings each block to the detector's rate, then transforms it and takes the log power. Decimator
 * and transform both carry samples over, so blocks must come in order.
 */
#include "builtin/ecns/voice/voice_analyser.h"

#include "builtin/ecns/log_spectrum.h"

namespace qel::ecns {

void voice_analyser::prime(std::span<const int16_t> block) {
    stft_.prime(to_detector_rate(block));
}

void voice_analyser::analyse(std::span<const int16_t> block, std::span<int16_t, bin_count> log_power_q9) {
    stft_.analyse(to_detector_rate(block), spectrum_);
    ecns_log_power_spectrum(spectrum_, log_power_q9);
}

std::span<const int16_t> voice_analyser::to_detector_rate(std::span<const int16_t> block) {
    if (block.size() == long_hop) return block;
    // 480 samples become 160, and 441 become 147.
    const auto hop = std::span(vad_hop_).first(block.size() / decimator::factor);
    decimator_.process(block, hop);
    return hop;
}

}  // namespace qel::ecns
