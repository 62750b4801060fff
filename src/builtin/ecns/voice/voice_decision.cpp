#include "builtin/ecns/voice/voice_decision.h"

#include <algorithm>

namespace qel::ecns {
namespace {

// Bins 4 to 127 span 125 Hz to 4 kHz.
constexpr size_t first_voice_bin = 4;
constexpr size_t voice_bin_count = 124;

// A settled decision holds for good only while no more voice frames than this are asked for.
constexpr int32_t settled_voice_run = 5;

bool holds_voice(std::span<const int16_t> mask_q14, const voice_parameters& parameters) {
    const auto voice_count = std::ranges::count_if(mask_q14.subspan(first_voice_bin, voice_bin_count),
                                                   [&](int16_t level) { return level > parameters.ltnr_voice_nr_thd; });
    return voice_count >= parameters.ltnr_voice_nr_over_thd_cnt_thd;
}

}  // namespace

void voice_decision::update(std::span<const int16_t> mask_q14, uint32_t frame, const voice_parameters& parameters) {
    const bool voice_prev = voice_active_;
    if (!voice_settled_ && frame > static_cast<uint32_t>(parameters.ltnr_voice_start_frm)) {
        voice_active_ = holds_voice(mask_q14, parameters);
    }
    if (voice_active_) ++voice_run_;
    voice_settled_ = voice_run_ >= parameters.ltnr_voice_det_consec_frm && voice_prev == voice_active_;
    if (voice_settled_) voice_run_ = settled_voice_run;
}

}  // namespace qel::ecns
