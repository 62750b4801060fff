// The names of the library parameters that our own code addresses, rather than a parameter file.
#pragma once

namespace qel {

constexpr char param_ainr2_suppress_level_knob[] = "ainr2_suppress_level_knob";
// param_type_tables has a float for this name in scenario 3 of the default, raw and speech modes,
// and no entry elsewhere.
constexpr char param_aibf_suppress_level_knob[] = "aibf_suppress_level_knob";
constexpr char param_gc_digital_gain_dB[] = "gc_digital_gain_dB";
constexpr char param_speex_near_end_input_gain[] = "speex_near_end_input_gain";
constexpr char param_ainr2_input_gain[] = "ainr2_input_gain";
constexpr char param_ainr2_output_gain[] = "ainr2_output_gain";
// The same string as param_gc_digital_gain_dB, so both constants address one parameter and a value
// set through either replaces the other's.
constexpr char param_volume_gain_dB[] = "gc_digital_gain_dB";
constexpr char param_aibf_main_lobe_size_knob[] = "aibf_main_lobe_size_knob";
constexpr char param_direction_bit_map[] = "direction_bit_map";
// From here to param_thread_affinity the names have no row in param_type_tables, so those tables
// give no type for them.
constexpr char param_ltnr_floor[] = "ltnr_floor";
constexpr char param_ltnr_mute_flag[] = "ltnr_mute_flag";
constexpr char param_ltnr_pp_cnt_thd[] = "ltnr_pp_cnt_thd";
constexpr char param_ltnr_voice_start_frm[] = "ltnr_voice_start_frm";
constexpr char param_ltnr_voice_nr_thd[] = "ltnr_voice_nr_thd";
constexpr char param_ltnr_voice_nr_over_thd_cnt_thd[] = "ltnr_voice_nr_over_thd_cnt_thd";
constexpr char param_ltnr_voice_det_consec_frm[] = "ltnr_voice_det_consec_frm";
constexpr char param_bf_vad[] = "bf_vad";
constexpr char param_enrollment_conditional_bias[] = "enrollment_conditional_bias";
constexpr char param_thread_affinity[] = "thread_affinity";
// Spelled with a lower-case "db", unlike gc_digital_gain_dB; an exact string match depends on it.
constexpr char param_drc_gain_db[] = "drc_gain_db";
constexpr char param_ai_device[] = "ai_device";

}  // namespace qel
