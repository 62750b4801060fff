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

// On a console or the null device, which Windows does not buffer, MinGW's printf and even fwrite make a system call
// for each character. The system's own printf makes one for the line.
void write_line(const char* line) {
#ifdef _WIN32
    __ms_printf("%s\n", line);
#else
    std::puts(line);
#endif
}

void trace(std::string_view verb, std::string_view name, float value) {
    std::array<char, longest_line> line;
    char* end = line.data();
    for (std::string_view text : {verb, name.substr(0, longest_name), std::string_view(" = ")}) {
        end = std::ranges::copy(text, end).out;
    }
    end = std::to_chars(end, &line.back(), value, std::chars_format::fixed, decimals).ptr;
    *end = '\0';
    write_line(line.data());
}

}  // namespace

void trace_set(std::string_view name, float value) {
    trace("SET ", name, value);
}

void trace_get(std::string_view name, float value) {
    trace("GET ", name, value);
}

}  // namespace qel
