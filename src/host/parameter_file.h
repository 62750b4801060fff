// The JSON files that tune the libraries. Each has a built-in copy beside this library and may have a custom copy,
// which need hold only what differs. Every load reads both afresh; any thread may load. No content of a file raises.
#pragma once

#include <json/value.h>
#include <propsys.h>

#include <string>
#include <variant>

#include "params/processing_modes.h"

namespace qel {

constexpr wchar_t main_parameter_file[] = L"\\qelparam.json";
constexpr wchar_t eq_parameter_file[] = L"\\qelparam_eq.json";
constexpr wchar_t eq_s_parameter_file[] = L"\\qelparam_eq_s.json";
constexpr wchar_t eq_ns_parameter_file[] = L"\\qelparam_eq_ns.json";

// An effect's own wording of the loader's warnings, as narrow or wide formats. A %ls stands for the file name.
struct parameter_file_messages {
    using format = std::variant<const char*, const wchar_t*>;

    format missing_built_in;
    format broken_built_in;
    format missing_custom;
    format broken_custom;
};

// The folder that the endpoint names for custom copies, or else the data folder. The store may be null.
std::wstring custom_parameter_folder(IPropertyStore* store);

// The file name carries its leading backslash. What was read before a syntax error counts; a copy that is nested too
// deeply, or is not an object, is left out.
Json::Value load_parameter_file(const std::wstring& custom_folder, const std::wstring& file_name,
                                const parameter_file_messages& messages);

// Objects merge member by member, a null changes nothing, and anything else replaces what it is laid over.
void merge_parameters(Json::Value& target, const Json::Value& overlay);

// A section of the main file, and a channel's section of an equaliser file, counting from 0. Null when there is none.
const Json::Value& parameter_section(const Json::Value& tree, processing_mode mode, processing_scenario scenario);
const Json::Value& mic_section(const Json::Value& tree, uint32_t channel);

// The volume gain that an effect starts with: `gain_db`, or the main file's when that is 0, which stands for not set.
// The label, "MFX" or "EFX", names the effect in the log.
float default_volume_gain_db(const Json::Value& tree, float gain_db, const char* label);

}  // namespace qel
