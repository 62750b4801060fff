/*
 * Reads tuning files and finds sections in them. A load reads the built-in copy, then lays the
 * custom copy over it, and a copy that is missing or unusable counts as null, which the merge
 * ignores. The section functions return references into the caller's tree, or to a shared null, so
 * the tree must outlive them. Lookups on the merged tree go from mode to scenario, and
 * parameters_of then picks out the entries.
 */
#include "host/parameter_file.h"

#include <json/reader.h>

#include <fstream>

#include "host/ascii_case.h"
#include "host/parameter_section.h"
#include "host/property_sets.h"
#include "params/param_ids.h"
#include "params/param_names.h"
#include "platform/module_directory.h"
#include "runtime/data_folder.h"
#include "runtime/log.h"

namespace qel {
namespace {

constexpr PROPERTYKEY custom_folder_key{property_set_b, 6};

// Leaves an object or null in the tree.
bool parse(std::istream& stream, Json::Value& tree) {
    try {
        const bool parsed = Json::parseFromStream(Json::CharReaderBuilder(), stream, &tree, nullptr);
        // After a syntax error the members read so far stay in the tree, while the false result
        // still brings the warning.
        if (tree.isObject() || tree.isNull()) return parsed;
    } catch (const Json::Exception&) {
        // This is how the reader reports nesting beyond its limit.
    }
    // Reached by an exception or by a root such as [1], which parses well but could not be
    // searched by name.
    tree = Json::Value();
    return false;
}

Json::Value read_copy(const std::wstring& folder, const std::wstring& file_name,
                      const parameter_file_messages::format& missing, const parameter_file_messages::format& broken) {
    // Generic, because the variant may hold a narrow or a wide format; the argument is a wide
    // string for both.
    const auto warn = [&](auto* format) { qel_log(log_level::warn, format, file_name.c_str()); };
    Json::Value tree;
    std::ifstream stream((folder + file_name).c_str(), std::ios::binary);
    if (!stream) {
        std::visit(warn, missing);
    } else if (!parse(stream, tree)) {
        std::visit(warn, broken);
    }
    return tree;
}

const Json::Value& member_of(const Json::Value& parent, const std::string& name) {
    // Looking up a name in an array or a number makes the JSON library throw, so only objects and
    // null get that far. A null parent yields null without a warning.
    if (parent.isObject() || parent.isNull()) return parent[name];
    qel_log(log_level::warn, "skip parameter section %s: its parent is not an object\n", name.c_str());
    return Json::Value::nullSingleton();
}

}  // namespace

std::wstring custom_parameter_folder(IPropertyStore* store) {
    PROPVARIANT value{};
    if (!store || FAILED(store->GetValue(custom_folder_key, &value))) return data_folder;
    // Clears the variant on leaving, which happens after the returned string has been built from
    // its text.
    const std::unique_ptr<PROPVARIANT, released_by<PropVariantClear>> owner(&value);
    return value.vt == VT_LPWSTR && value.pwszVal ? value.pwszVal : data_folder;
}

Json::Value load_parameter_file(const std::wstring& custom_folder, const std::wstring& file_name,
                                const parameter_file_messages& messages) {
    Json::Value tree = read_copy(module_directory, file_name, messages.missing_built_in, messages.broken_built_in);
    merge_parameters(tree, read_copy(custom_folder, file_name, messages.missing_custom, messages.broken_custom));
    return tree;
}

// Laying {"a": {"def": 2}} over {"a": {"def": 1, "type": "FLOAT"}} recurses into "a", replaces def
// with 2 and keeps the type. A null target, as left by a missing built-in copy, takes the whole
// overlay.
void merge_parameters(Json::Value& target, const Json::Value& overlay) {
    if (target.isObject() && overlay.isObject()) {
        // Indexing the target creates an absent member as null, so a null in the overlay can still
        // add a name.
        for (const std::string& name : overlay.getMemberNames()) merge_parameters(target[name], overlay[name]);
    } else if (!overlay.isNull()) {
        target = overlay;
    }
}

const Json::Value& parameter_section(const Json::Value& tree, processing_mode mode, processing_scenario scenario) {
    return member_of(member_of(tree, mode_name(mode)), scenario_name(scenario));
}

const Json::Value& mic_section(const Json::Value& tree, uint32_t channel) {
    return member_of(tree, "mic " + std::to_string(channel + 1));
}

// Looks in one fixed section, whatever mode the effect runs in. With a gain of 0 and a file value
// of -6 the result is -6; with a gain of 3 it stays 3. Once the gain is not 0, later matching
// entries leave it alone.
float default_volume_gain_db(const Json::Value& tree, float gain_db, const char* label) {
    const Json::Value& section = parameter_section(tree, processing_mode::default_mode, processing_scenario::ul_aec_nr);
    for (const file_parameter& parameter : parameters_of(section, param_id_names)) {
        if (!equal_ignoring_case(parameter.name(), param_volume_gain_dB)) continue;
        if (!equal_ignoring_case(parameter.type(), "FLOAT")) continue;
        const std::optional<float> value = parameter.as_float();
        if (!value) continue;
        const bool unset = gain_db == 0.0f;
        if (unset) gain_db = *value;
        qel_log(log_level::info, L"[%s] use volume from %s, %f\n", label, unset ? "param file" : "registry", gain_db);
    }
    return gain_db;
}

}  // namespace qel
