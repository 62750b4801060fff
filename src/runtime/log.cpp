#include "runtime/log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace qel {
namespace {

bool is_enabled(log_level level) {
    return (log_mask.load(std::memory_order_relaxed) >> (static_cast<uint32_t>(level) & 31)) & 1;
}

std::string_view prefix_of(log_level level) {
    switch (level) {
        case log_level::err: return "[qel][err] ";
        case log_level::warn: return "[qel][warn] ";
        case log_level::trace: return "[qel][trace] ";
        case log_level::info: return "[qel][info] ";
        case log_level::dbg: return "[qel][dbg] ";
        case log_level::aenc_dbg: return "[qel][aenc_dbg] ";
    }
    return "[qel][] ";
}

// Both are MinGW's own formatters, which follow the C standard and measure when given no room.
int format_text(char* text, size_t room, const char* format, va_list arguments) {
    return __mingw_vsnprintf(text, room, format, arguments);
}

int format_text(wchar_t* text, size_t room, const wchar_t* format, va_list arguments) {
    return __mingw_vsnwprintf(text, room, format, arguments);
}

template <class Char>
void write_line(log_level level, const Char* format, va_list arguments, void(WINAPI* output)(const Char*)) noexcept {
    va_list measured;
    va_copy(measured, arguments);
    const int length = format_text(static_cast<Char*>(nullptr), 0, format, measured);
    va_end(measured);
    if (length < 0) return;
    try {
        const std::string_view prefix = prefix_of(level);
        std::basic_string<Char> line(prefix.begin(), prefix.end());
        line.resize(prefix.size() + length);
        format_text(line.data() + prefix.size(), length + 1, format, arguments);
        output(line.c_str());
    } catch (const std::bad_alloc&) {
        // There is nowhere left to report that a report could not be made.
    }
}

}  // namespace

void qel_log(log_level level, const char* format, ...) noexcept {
    if (!is_enabled(level)) return;
    va_list arguments;
    va_start(arguments, format);
    write_line(level, format, arguments, OutputDebugStringA);
    va_end(arguments);
}

void qel_log(log_level level, const wchar_t* format, ...) noexcept {
    if (!is_enabled(level)) return;
    va_list arguments;
    va_start(arguments, format);
    write_line(level, format, arguments, OutputDebugStringW);
    va_end(arguments);
}

std::string wstring_to_utf8(std::wstring_view text) {
    const auto convert = [text](char* result, int room) {
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), result,
                                   room, nullptr, nullptr);
    };
    std::string result(convert(nullptr, 0), '\0');
    if (!result.empty()) convert(result.data(), static_cast<int>(result.size()));
    return result;
}

}  // namespace qel
