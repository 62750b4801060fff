// The clocks behind timing lists, polls and the names of diagnostic files. Any thread may read them.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// Nanoseconds of the performance counter.
uint64_t monotonic_ns();

// The system clock, in units of 100 ns since 1970-01-01.
int64_t system_time_100ns();

// The local time of day, as in "09:05:03.250000000".
std::string time_text();

// The local date and time down to the millisecond, as 17 digits.
std::wstring local_time_stamp();

}  // namespace qel
