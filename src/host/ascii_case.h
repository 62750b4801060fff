// Compares the names of files, groups and types, in which letter case does not count, whatever the process's locale.
#pragma once

#include <algorithm>
#include <string_view>

namespace qel {

template <class Char>
constexpr bool equal_ignoring_case(std::type_identity_t<std::basic_string_view<Char>> text, const Char* name) {
    const auto lower = [](Char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::ranges::equal(text, std::basic_string_view(name), {}, lower, lower);
}

}  // namespace qel
