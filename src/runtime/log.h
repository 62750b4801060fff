// Diagnostic lines on the debug output. Any thread may log; a level that is switched off costs one load, a line
// that is written allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

enum class log_level : uint32_t { err = 0, warn = 1, trace = 2, info = 3, dbg = 4, aenc_dbg = 8 };

// Bit n enables level n. One mask serves the whole process.
inline std::atomic<uint32_t> log_mask{1};

// Writes "[qel][level] " and the text, and adds no line feed. In both forms %s takes a narrow text, %ls a wide one.
[[gnu::format(gnu_printf, 2, 3)]] void qel_log(log_level level, const char* format, ...) noexcept;
void qel_log(log_level level, const wchar_t* format, ...) noexcept;

// A text that cannot be converted gives the empty string.
std::string wstring_to_utf8(std::wstring_view text);

}  // namespace qel
