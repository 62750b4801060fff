// Turns the network's masks into a debounced decision that somebody speaks. Used by one instance's thread.
#pragma once

#include <cstdint>
#include <span>

namespace qel::ecns {

struct voice_parameters {
    int32_t ltnr_voice_start_frm = 7;             // Frames up to this one are never counted.
    int32_t ltnr_voice_nr_thd = 1500;             // The mask level, in Q14, that a bin must exceed.
    int32_t ltnr_voice_nr_over_thd_cnt_thd = 30;  // So many bins above that level make a voice frame.
    int32_t ltnr_voice_det_consec_frm = 3;        // So many voice frames, in a row or not, settle the decision.
};

class voice_decision {
public:
    // Frames count from 1.
    void update(std::span<const int16_t> mask_q14, uint32_t frame, const voice_parameters& parameters);

    // Whether the latest frame that was counted held voice.
    bool voice_active() const { return voice_active_; }
    bool voice_settled() const { return voice_settled_; }

private:
    int32_t voice_run_ = 0;
    bool voice_active_ = false;
    bool voice_settled_ = false;
};

}  // namespace qel::ecns
