/*
 * Turns the settings into registries of loaded libraries, ready to run. Each public loader picks
 * file names and feature bits, or gives null if nothing is asked for, and then goes through
 * load(), which loads the files, hands over parameters, applies the caller's tuning and runs one
 * block. The loaders differ in how they choose and in what they tune. Ownership of the registry
 * moves along with each step and ends with the caller.
 */
#include "effects/echo_cancelling/library_loaders.h"

#include "effects/echo_cancelling/parameter_files.h"
#include "runtime/log.h"

namespace qel::aecnr {
namespace {

constexpr wchar_t uplink_prefix[] = L"VXAR30";
constexpr wchar_t second_chain_prefix[] = L"VXMR30";
constexpr uint32_t talk_analysis_flag = 1, aec_nr_48k_flag = 2;

// Without a code there is no name, and nothing is loaded.
std::wstring make_lib_name(const wchar_t* prefix, std::wstring_view code) {
    // The feature is still entered in the registry, under an empty file name, so a missing code
    // does not make the registry null.
    return code.empty() ? std::wstring() : prefix + std::wstring(code) + L".dll";
}

// Blocks of 16 ms at either rate.
library_loader::registry with_library(library_loader::registry libraries, lib_feature feature, std::wstring file_name) {
    // Relies on the order of the feature values: from the 48 kHz processor upwards, rate and
    // frames are both tripled. 16 ms are 256 frames at 16 kHz and 768 at 48 kHz.
    const uint32_t factor = feature >= lib_feature_48k_processor ? 3 : 1;
    libraries->set_lib(feature, {std::move(file_name), factor * speech_rate, factor * speech_block_frames});
    return libraries;
}

library_loader::registry one_library(lib_feature feature, std::wstring file_name) {
    return with_library(std::make_unique<qel_lib_registry>(), feature, std::move(file_name));
}

library_loader::registry flagged_libraries(const wchar_t* prefix, uint32_t flags) {
    auto libraries = std::make_unique<qel_lib_registry>();
    for (const lib_feature feature : lib_features) {
        // Each feature is a bit of the mask, so flags of 5 pick those of bits 1 and 4. Bits that
        // no listed feature has are ignored.
        if (flags & feature)
            libraries =
                with_library(std::move(libraries), feature, make_lib_name(prefix, lib_flag_codes.find(feature)));
    }
    return libraries;
}

}  // namespace

void set_on_all(const qel_lib_registry& registry, tunable which, float value) {
    for (const auto& library : registry.processors()) library->set_tunable(which, value);
}

library_loader::registry library_loader::load_uplink_libraries() const {
    const Json::Value tree = load_parameter_file(endpoint_, main_parameter_file);
    // The speech path goes first and leaves the flags unread.
    if (settings_.speech_path()) return load_speech_library(tree);
    const uint32_t flags = settings_.uplink_flags();
    // Two different values: no_lib_feature asks for no library at all, while 0 names none in
    // particular and falls through to the default chosen by variant below.
    if (flags == no_lib_feature) return nullptr;
    if (flags != 0) return load_variants(flagged_libraries(uplink_prefix, flags), tree);

    const uint32_t variant = settings_.speech.variant();
    // Variant 1 gives bit 2, variant 2 gives bit 4, and 0 or anything else gives bit 1. The file's
    // code is looked up by the variant itself, not by this bit.
    const lib_feature default_feature_bit = variant == 1 ? 2 : variant == 2 ? 4 : 1;
    return load_variants(one_library(default_feature_bit, make_lib_name(uplink_prefix, lib_device_codes.find(variant))),
                         tree);
}

library_loader::registry library_loader::load_second_chain_libraries() const {
    const uint32_t flags = settings_.second_chain_flags();
    // Unlike for the uplink, flags of 0 mean no library here; there is no default to fall back on.
    if (settings_.speech_mode() || flags == 0 || flags == no_lib_feature) return nullptr;
    return load_variants(flagged_libraries(second_chain_prefix, flags),
                         load_parameter_file(endpoint_, main_parameter_file));
}

library_loader::registry library_loader::load_talk_analysis_library() const {
    return load_48k_library(talk_analysis_flag, L"VXPR3000.dll", processing_scenario::ul_talk_analysis);
}

library_loader::registry library_loader::load_aec_nr_48k_library() const {
    return load_48k_library(aec_nr_48k_flag, L"VXSR3000.dll", processing_scenario::ul_aec_nr);
}

library_loader::registry library_loader::load_speech_library(const Json::Value& tree) const {
    const speech_library::choice choice = settings_.speech.choose();
    // The gains go to the current library alone, and this path sends neither the level knob nor
    // the digital gain.
    return load(one_library(choice.feature, choice.desc.file_name), tree, processing_scenario::ul_aec_nr,
                [this](const qel_lib_registry& loaded) { settings_.speech.send_gains(*loaded.current()); });
}

library_loader::registry library_loader::load_48k_library(uint32_t flag, const wchar_t* file_name,
                                                          processing_scenario scenario) const {
    // Both conditions must hold: the library's own bit is set and the mode is the default one.
    if (!(settings_.lib48_flags & flag) || settings_.mode_index != processing_mode::default_mode) return nullptr;
    return load(one_library(lib_feature_48k_processor, file_name), load_parameter_file(endpoint_, main_parameter_file),
                scenario, [this](const qel_lib_registry& loaded) { send_gain(loaded); });
}

library_loader::registry library_loader::load_variants(registry libraries, const Json::Value& tree) const {
    libraries =
        load(std::move(libraries), tree, processing_scenario::ul_aec_nr, [this](const qel_lib_registry& loaded) {
            // A level of 50 is sent as 0.5.
            set_on_all(loaded, tunable::ainr2_suppress_level_knob, level_knob(settings_.level_applied));
            send_gain(loaded);
        });
    // Read after load() has returned, when the files have been loaded. Only this path reports its
    // load times.
    for (const auto& [file_name, duration_ns] : libraries->load_times()) {
        if (profiler_) profiler_->write_load_time(wstring_to_utf8(file_name), duration_ns);
    }
    return libraries;
}

template <class Tune>
library_loader::registry library_loader::load(registry libraries, const Json::Value& tree, processing_scenario scenario,
                                              Tune tune) const {
    const processing_mode mode = settings_.mode_index;
    libraries->load_all(mode);
    // The section may refer into the tree, so the caller's tree has to live until this method
    // returns; a temporary passed as the argument does.
    const Json::Value& section = parameter_section(tree, mode, scenario);
    for (const auto& library : libraries->processors()) library->set_params_from_json(section);
    // Comes after the parameters, so that where both set the same value the tuned one stands, and
    // before the first block, which then runs with the final values.
    tune(*libraries);
    // A library's first block is its slowest, so it is run here, on silence.
    for (const auto& library : libraries->processors()) library->process();
    return libraries;
}

void library_loader::send_gain(const qel_lib_registry& libraries) const {
    // Uses the master volume handed to the constructor, so the gain is the one for that moment.
    set_on_all(libraries, tunable::gc_digital_gain_db, settings_.gain.gain_db(master_volume_db_));
}

}  // namespace qel::aecnr
