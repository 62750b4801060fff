/*
 * Turns the members of a section into named parameters, and converts each value only when a caller
 * asks for it. Bad entries are logged and dropped one at a time, so the rest of the section still
 * counts.
 */
#include "host/parameter_section.h"

#include <cmath>

#include "runtime/log.h"

namespace qel {

std::string file_parameter::type() const {
    const Json::Value& text = entry_["type"];
    // Only an array or object is worth a warning; a missing type or a number gives the empty
    // string silently.
    if (text.isArray() || text.isObject()) skip("type");
    return text.isString() ? text.asString() : "";
}

std::optional<float> file_parameter::as_float() const {
    const Json::Value& value = entry_["def"];
    // The conversion test must come first, since asFloat throws on text. The finite test rejects a
    // number such as 1e300, which fits a double but not a float.
    if (!value.isConvertibleTo(Json::realValue) || !std::isfinite(value.asFloat())) return skip("def");
    return value.asFloat();
}

std::optional<int32_t> file_parameter::as_int() const {
    const Json::Value& value = entry_["def"];
    // A fraction within range is accepted and cut towards zero, so 2.7 gives 2, while 3000000000
    // is skipped.
    if (!value.isConvertibleTo(Json::intValue)) return skip("def");
    return value.asInt();
}

// Returns the empty value so that a conversion can warn and leave in one statement.
std::nullopt_t file_parameter::skip(const char* member) const {
    qel_log(log_level::warn, "skip parameter %s: unusable \"%s\"\n", name_, member);
    return std::nullopt;
}

std::vector<file_parameter> parameters_of(const Json::Value& section, const id_dictionary& dictionary) {
    std::vector<file_parameter> parameters;
    if (!section.isObject()) {
        if (!section.isNull()) qel_log(log_level::warn, "skip parameter section: not an object\n");
        return parameters;
    }
    for (const std::string& id : section.getMemberNames()) {
        const char* const name = dictionary.find(id);
        // An unknown id is passed over without a warning.
        if (!name) continue;
        // A null member reads as one without "def" or "type".
        if (section[id].isObject() || section[id].isNull()) {
            parameters.emplace_back(name, section[id]);
        } else {
            qel_log(log_level::warn, "skip parameter %s: not an object\n", name);
        }
    }
    return parameters;
}

}  // namespace qel
