#include "builtin/equaliser/eq_params.h"

#include <algorithm>

namespace qel::eq {
namespace {

// A parameter's name is its band's digit between a prefix and a suffix.
struct field_rule {
    std::string_view prefix, suffix;
    float lowest, highest;
};

// In the order of band_field.
constexpr std::array<field_rule, 4> field_rules{{
    {"filter", "_type", 0, static_cast<float>(filter_type::peaking)},
    {"dbGain", "", -200, 200},
    {"center_freq", "", 0, sample_rate_hz / 2},
    {"Q", "", 0.1f, 30},
}};

std::optional<size_t> band_named(std::string_view name, const field_rule& rule) {
    if (name.size() != rule.prefix.size() + 1 + rule.suffix.size()) return std::nullopt;
    if (!name.starts_with(rule.prefix) || !name.ends_with(rule.suffix)) return std::nullopt;
    const auto band = static_cast<size_t>(name[rule.prefix.size()] - '1');
    return band < band_count ? std::optional(band) : std::nullopt;
}

}  // namespace

std::optional<parameter> find_parameter(std::string_view name) {
    for (size_t field = 0; field < field_rules.size(); ++field) {
        if (const auto band = band_named(name, field_rules[field])) {
            return parameter{*band, static_cast<band_field>(field)};
        }
    }
    return std::nullopt;
}

float limit_to_range(band_field field, float value) {
    const field_rule& rule = field_rules[static_cast<size_t>(field)];
    const float limited = std::clamp(value, rule.lowest, rule.highest);
    return field == band_field::type && limited != value ? static_cast<float>(filter_type::bypass) : limited;
}

}  // namespace qel::eq
