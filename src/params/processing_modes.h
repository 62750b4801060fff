// The modes and scenarios by which parameters are grouped, and their names in parameter files and dumps.
#pragma once

#include <cstdint>

namespace qel {

enum class processing_mode : uint32_t { default_mode, speech, raw, communications, media, movie };

// The numeric value is the column index in param_type_row, so reordering or inserting an entry
// changes which type each table row gives.
enum class processing_scenario : uint32_t {
    dl_nr,
    ul_aec_nr,
    ul_aec_nr_ffpu,
    ul_aec_aibf_nr,
    ul_aec_dmvp_ffpu,
    ul_aec_vpnr,
    ul_talk_analysis,
};

// The switch has no default label, which lets the compiler warn when a new mode lacks a name.
// These strings also appear in parameter files, so changing one changes what such files must say.
constexpr const char* mode_name(processing_mode mode) {
    switch (mode) {
        case processing_mode::default_mode: return "default";
        case processing_mode::speech: return "speech";
        case processing_mode::raw: return "raw";
        case processing_mode::communications: return "communications";
        case processing_mode::media: return "media";
        case processing_mode::movie: return "movie";
    }
    return "";
}

constexpr const char* scenario_name(processing_scenario scenario) {
    switch (scenario) {
        case processing_scenario::dl_nr: return "dl_nr";
        case processing_scenario::ul_aec_nr: return "ul_aec_nr";
        case processing_scenario::ul_aec_nr_ffpu: return "ul_aec_nr_ffpu";
        case processing_scenario::ul_aec_aibf_nr: return "ul_aec_aibf_nr";
        case processing_scenario::ul_aec_dmvp_ffpu: return "ul_aec_dmvp_ffpu";
        case processing_scenario::ul_aec_vpnr: return "ul_aec_vpnr";
        case processing_scenario::ul_talk_analysis: return "ul_talk_analysis";
    }
    // Reached only by a number cast to the enum that matches no scenario; callers get an empty
    // string, not a null pointer.
    return "";
}

}  // namespace qel
