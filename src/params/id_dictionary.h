// Turns the numeric member names of a parameter file into the names that the libraries know.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>

namespace qel {

struct id_name {
    uint32_t id;
    const char* name;
};

struct id_dictionary {
    std::span<const id_name> rows;

    // Null unless the text is an identifier in plain decimal: no sign, blank or leading zero.
    const char* find(std::string_view text) const {
        const char* const last = text.data() + text.size();
        uint32_t id = 0;
        const auto [end, error] = std::from_chars(text.data(), last, id);
        if (error != std::errc{} || end != last || text.front() == '0') return nullptr;
        const auto row = std::ranges::find(rows, id, &id_name::id);
        return row == rows.end() ? nullptr : row->name;
    }
};

}  // namespace qel
