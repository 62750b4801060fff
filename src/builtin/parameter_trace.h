// The line that a built-in library writes to standard output when a parameter is set or read. It is cheap enough for
// the real-time thread: the line is put together on the stack and handed to the run time in one piece.
#pragma once

#include <string_view>

namespace qel {

// "SET name = 1.000000" and a line feed.
void trace_set(std::string_view name, float value);

// "GET name = 1.000000" and a line feed.
void trace_get(std::string_view name, float value);

}  // namespace qel
