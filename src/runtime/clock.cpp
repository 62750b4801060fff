#include "runtime/clock.h"

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <cwchar>

namespace qel {

uint64_t monotonic_ns() {
    constexpr uint64_t ns_per_second = 1'000'000'000;
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    const uint64_t ticks = counter.QuadPart, rate = frequency.QuadPart;
    return ticks / rate * ns_per_second + ticks % rate * ns_per_second / rate;
}

int64_t system_time_100ns() {
    constexpr int64_t from_1601_to_1970 = 116'444'736'000'000'000;
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return (int64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) - from_1601_to_1970;
}

std::string time_text() {
    constexpr int64_t units_per_second = 10'000'000;
    const int64_t now = system_time_100ns();
    const std::time_t seconds = now / units_per_second;
    std::tm local{};
    localtime_s(&local, &seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%09d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now % units_per_second * 100));
    return text;
}

std::wstring local_time_stamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[64];
    std::swprintf(text, std::size(text), L"%04d%02d%02d%02d%02d%02d%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

}  // namespace qel
