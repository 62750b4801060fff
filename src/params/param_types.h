// Which parameters a library can be asked for in each mode and scenario, and in which type.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "params/processing_modes.h"

namespace qel {

// The numbers are explicit and leave a gap at 8, so a new entry needs its own value. The tables
// below yield int32 and float32 alone.
enum class qel_param_type : uint32_t {
    uint8 = 1,
    int8 = 2,
    uint16 = 3,
    int16 = 4,
    uint32 = 5,
    int32 = 6,
    opaque = 7,  // No library interface can carry it.
    float32 = 9,
};

// One parameter's entries in all tables: 'i' for an integer, 'f' for a float, '-' where a table does not list it.
// The columns are scenarios 0 to 5 of the default mode, which the raw mode shares, then 0 to 3 of the speech mode.
struct param_type_row {
    // The lookup counts positions, so a '-' cannot be dropped to shorten a row. The view needs at
    // least six characters, because substr(6) throws on a shorter one.
    std::string_view columns;
    const char* name;

    // Cuts out the mode's part of the row and indexes it with the scenario's number. For
    // "---f-----f" in speech mode the part is "---f", so scenario 3 gives float32, while scenario
    // 5 lies past its four columns and gives nullopt.
    constexpr std::optional<qel_param_type> type_in(processing_mode mode, processing_scenario scenario) const {
        const std::string_view types = columns_of(mode);
        const auto column = static_cast<size_t>(scenario);
        // The length test has to come first, since string_view does not check its index. It also
        // covers ul_talk_analysis, which is 6 and so beyond even the six default columns.
        if (column >= types.size() || types[column] == '-') return std::nullopt;
        // Whatever is neither '-' nor 'i' counts as a float, so rows must keep to the three
        // letters.
        return types[column] == 'i' ? qel_param_type::int32 : qel_param_type::float32;
    }

    // Splits a row between the modes: "-iii----ii" gives "-iii--" for default and raw, and "--ii"
    // for speech.
    constexpr std::string_view columns_of(processing_mode mode) const {
        // Adding a scenario column to the default mode means changing this number and widening
        // every row together, or the speech columns shift.
        constexpr size_t default_mode_columns = 6;
        switch (mode) {
            case processing_mode::default_mode:
            case processing_mode::raw: return columns.substr(0, default_mode_columns);
            case processing_mode::speech: return columns.substr(default_mode_columns);
            // Communications, media and movie have no columns. The empty view makes type_in answer
            // nullopt for every scenario.
            default: return {};
        }
    }
};

// The names are the libraries' own, misspellings included.
constexpr auto param_type_tables = std::to_array<param_type_row>({
    {"-iii----ii", "aec_bulk_dly"},
    {"-iiiii-iii", "aec_enable"},
    {"-iiiii-iii", "aes_enable"},
    {"-iii----ii", "aes_high_freq_suppress"},
    {"-iii----ii", "aes_low_freq_suppress"},
    {"-iii----ii", "aes_medium_freq_suppress"},
    {"----f--f--", "aes_suppress_level_knob"},
    {"iiiiiiiiii", "ai_device"},
    {"----f--f--", "aiaes_level"},
    {"---f------", "aibf_main_lobe_degree"},
    {"---f------", "aibf_main_lobe_size_knob"},
    {"---f------", "aibf_main_lobe_size_knob_offset"},
    {"---f------", "aibf_sub_lobe_size_knob"},
    {"---f-----f", "aibf_suppress_level_knob"},
    {"-------f--", "ainr2_input_gain"},
    {"fffff-ffff", "ainr2_level"},
    {"-------f--", "ainr2_output_gain"},
    {"fffff-ffff", "ainr2_suppress_level_knob"},
    {"ffff--f-ff", "ainr2_weight_hp"},
    {"ffff--f-ff", "ainr2_weight_lp"},
    {"-fiii--i--", "bulk_delay_calibration_enable"},
    {"----i--i--", "bulk_delay_offset"},
    {"-i--------", "bypass_eq_switch"},
    {"-i--------", "bypass_gain_switch"},
    {"-i--------", "bypass_laec_aes_switch"},
    {"-i--------", "bypass_nr_switch"},
    {"-i--------", "bypass_td_wdrc_switch"},
    {"----f--f--", "comfort_noise_gain"},
    {"----i--i--", "comfort_noise_switch"},
    {"---i------", "direction_bit_map"},
    {"i---------", "dlnr_ctrl_on_render_zero_input"},
    {"--f-f-----", "drc_gain_db"},
    {"--f-f---f-", "drc_thd_db"},
    {"-------i--", "equalization_multipliers_index"},
    {"--i-------", "ffpu_gain"},
    {"--f-----f-", "gain_fianl_target"},
    {"--f-----f-", "gain_max"},
    {"--f-----f-", "gain_min"},
    {"ffffffffff", "gc_digital_gain_dB"},
    {"iiiiiii-ii", "hpf_band"},
    {"-i--------", "is_apply_eq_table"},
    {"--f-------", "ltnr_floor_float"},
    {"-------i--", "ltnr_floor_int"},
    {"--i-------", "ltnr_od_floor"},
    {"--f-------", "ltnr_od_nr_mag"},
    {"--i-------", "ltnr_od_shiftbit"},
    {"-------i--", "nlms_enable"},
    {"--f-f-----", "nr_input_gain_db"},
    {"-------i--", "output_gain_idx"},
    {"----f-----", "output_plus_est_echo_level"},
    {"-------f--", "pp_gc_gain"},
    {"-------i--", "pp_mode1_coef1"},
    {"-------i--", "pp_mode1_coef2"},
    {"-------i--", "pp_mode1_coef3"},
    {"-------i--", "pp_mode1_coef4"},
    {"-------i--", "pp_mode1_ctrl"},
    {"-------f--", "pp_nr_level"},
    {"iiiii-iiii", "pre_drc_enable"},
    {"fffff-ffff", "pre_drc_thd_db"},
    {"-------i--", "ref_vad_threshold"},
    {"f---------", "render_input_thd"},
    {"i---------", "render_zero_input_att_thd"},
    {"i---------", "render_zero_input_rel_thd"},
    {"---i------", "sc_bf_beam_width"},
    {"---i------", "sc_bf_pp_coef1"},
    {"---i------", "sc_bf_pp_coef2"},
    {"---i------", "sc_bf_pp_coef3"},
    {"---i------", "sc_bf_pp_en"},
    {"----f--f--", "speex_far_end_input_gain"},
    {"----i--i--", "speex_filter_length_ms"},
    {"----f--f--", "speex_near_end_input_gain"},
});

// The projection to string_view compares the text; bare const char pointers would be compared by
// address. A name sorts before a longer one that begins with it, as aibf_main_lobe_size_knob does
// before aibf_main_lobe_size_knob_offset. Equal neighbours pass, so this does not rule out a
// duplicate row.
static_assert(std::ranges::is_sorted(param_type_tables, {}, [](auto& row) { return std::string_view(row.name); }),
              "parameters are dumped in the order of their names");

}  // namespace qel
