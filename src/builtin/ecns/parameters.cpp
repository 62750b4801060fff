/*
 * Maps names to fields of ecns_params through one constant table, so that a value found by name is
 * set and read through a member pointer.
 */
#include "builtin/ecns/parameters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qel::ecns {
namespace {

// Stays above 0 because startup_ramp divides by its gain floor.
constexpr int32_t gain_floor_min_q15 = 50;

constexpr std::array parameters{
    parameter{"ltnr_floor", &ecns_params::ltnr_floor, gain_floor_min_q15, INT16_MAX},
    parameter{"ltnr_pp_cnt_thd", &ecns_params::ltnr_pp_cnt_thd},
    parameter{"ltnr_mute_flag", &ecns_params::ltnr_mute_flag},
    parameter{"ltnr_voice_start_frm", &ecns_params::ltnr_voice_start_frm},
    parameter{"ltnr_voice_nr_thd", &ecns_params::ltnr_voice_nr_thd},
    parameter{"ltnr_voice_nr_over_thd_cnt_thd", &ecns_params::ltnr_voice_nr_over_thd_cnt_thd},
    parameter{"ltnr_voice_det_consec_frm", &ecns_params::ltnr_voice_det_consec_frm},
};

}  // namespace

void parameter::set(ecns_params& params, float value) const {
    // The comparison is false for NaN and keeps the cast within range. For ltnr_floor, 3e9
    // therefore gives 50, not INT16_MAX.
    params.*field = std::abs(value) < 0x1p31f ? std::clamp(static_cast<int32_t>(value), lowest, highest) : lowest;
}

const parameter* find_parameter(std::string_view name) {
    const auto found = std::ranges::find(parameters, name, &parameter::name);
    // Points into the constant table, so it stays valid and is not the caller's to free.
    return found == parameters.end() ? nullptr : &*found;
}

}  // namespace qel::ecns
