#include "builtin/parameter_trace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace qel {
namespace {

constexpr size_t longest_name = 64;
constexpr size_t longest_line = 128;  // The largest float takes 47 characters.
constexpr int decimals = 6;

// MinGW's printf would lock the stream and write to it character by character.
void trace(std::string_view verb, std::string_view name, float value) {
    std::array<char, longest_line> line;
    char* end = line.data();
    for (std::string_view text : {verb, name.substr(0, longest_name), std::string_view(" = ")}) {
        end = std::ranges::copy(text, end).out;
    }
    end = std::to_chars(end, &line.back(), value, std::chars_format::fixed, decimals).ptr;
    *end++ = '\n';
    std::fwrite(line.data(), 1, end - line.data(), stdout);
}

}  // namespace

void trace_set(std::string_view name, float value) {
    trace("SET ", name, value);
}

void trace_get(std::string_view name, float value) {
    trace("GET ", name, value);
}

}  // namespace qel
