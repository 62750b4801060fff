/*
 * Passes each accepted block through analysis, network and decision until the frame count ends the
 * work. Blocks that are turned away leave the count and all carried state untouched.
 */
#include "builtin/ecns/voice/voice_detector.h"

#include <array>

#include "builtin/ecns/log_spectrum.h"

namespace qel::ecns {

void voice_detector::process(std::span<const int16_t> block, uint32_t sample_rate, const voice_parameters& parameters) {
    const size_t length = voice_analyser::block_length(sample_rate);
    if (finished() || length == 0 || block.size() < length) return;
    if (vad_frame_count_ == 0) {
        analyser_.prime(block.first(length));
    } else {
        judge(block.first(length), parameters);
    }
    // Counting comes last, so the priming block is 0 and the first judged one is frame 1.
    ++vad_frame_count_;
}

void voice_detector::judge(std::span<const int16_t> block, const voice_parameters& parameters) {
    std::array<int16_t, bin_count> spectrum;
    analyser_.analyse(block, spectrum);
    ecns_normalise_features(spectrum, model_.feature_mean, model_.feature_scale);
    decision_.update(network_.forward(model_, spectrum), vad_frame_count_, parameters);
}

}  // namespace qel::ecns
