// The values that a host sets and reads by name. Touched only by the calls on their instance's handle.
#pragma once

#include <cstdint>
#include <string_view>

#include "builtin/ecns/voice/voice_decision.h"

namespace qel::ecns {

struct ecns_params : voice_parameters {
    int32_t ltnr_floor = 3280;     // The lowest gain, in Q15: -20 dB.
    int32_t ltnr_pp_cnt_thd = 50;  // Only stored and reported.
    int32_t ltnr_mute_flag = 0;    // 1 mutes, 0 un-mutes, and any other value leaves things as they are.
};

struct parameter {
    std::string_view name;
    int32_t ecns_params::*field;
    int32_t lowest = INT32_MIN;
    int32_t highest = INT32_MAX;

    // Truncates the value and limits it. One that is no number, or does not fit 32 bits, counts as the lowest.
    void set(ecns_params& params, float value) const;
    float get(const ecns_params& params) const { return static_cast<float>(params.*field); }
};

// Null for an unknown name.
const parameter* find_parameter(std::string_view name);

}  // namespace qel::ecns
