// The identifiers of the equaliser parameter files: 1000 + 32 * set + 4 * (band - 1) + field. All four sets name the
// same 32 parameters.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "params/id_dictionary.h"

namespace qel {
namespace eq_param_id_blocks {

constexpr uint32_t first_id = 1000;
constexpr size_t sets = 4;
constexpr size_t bands = 8;
constexpr std::array<std::string_view, 4> fields{"filter#_type", "dbGain#", "center_freq#", "Q#"};

constexpr auto names = [] {
    std::array<std::array<char, 16>, bands * fields.size()> texts{};
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto band_digit = static_cast<char>('1' + i / fields.size());
        std::ranges::replace_copy(fields[i % fields.size()], texts[i].begin(), '#', band_digit);
    }
    return texts;
}();

constexpr auto all = [] {
    std::array<id_name, sets * names.size()> rows{};
    for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = {first_id + i, names[i % names.size()].data()};
    return rows;
}();

}  // namespace eq_param_id_blocks

constexpr id_dictionary eq_param_id_names{eq_param_id_blocks::all};

}  // namespace qel
