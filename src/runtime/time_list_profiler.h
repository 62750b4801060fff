// A timing list: a text file with one line for each measurement, and a summary at its end. Any thread may write; the
// file is written and flushed on the caller's thread, so this is for diagnosis only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/locks.h"

namespace qel {

struct profiling_record {
    struct lib_timing {
        uint64_t lib_diff_ns;
        uint32_t proc_num;  // The processor that the call ran on.
    };

    std::string tag;              // Opens each line, unless it is empty.
    uint64_t apo_entry_diff = 0;  // Nanoseconds from the start of the real-time call before to the start of this one.
    uint64_t apo_diff = 0;        // Nanoseconds spent in this one.
    std::vector<lib_timing> lib_timings;
    std::string lib_name;
};

enum class time_list_kind { library_calls, real_time_calls };

class time_list_profiler {
public:
    // Opens "<stamp>_<name>.txt" in the data folder's "time_list"; an empty stamp stands for the present second.
    // Without a file it still counts, and logs its summary.
    time_list_profiler(const std::string& name, const std::wstring& stamp, time_list_kind kind);
    ~time_list_profiler();

    void write(const profiling_record& record);

    // Notes how long a library took to load. An empty name or a duration of 0 writes nothing.
    void write_load_time(const std::string& lib_name, int64_t duration_ns);

private:
    void write_library_call(const profiling_record& record, const profiling_record::lib_timing& timing);
    void write_real_time_call(const profiling_record& record);
    void begin_line(const profiling_record& record);
    [[gnu::format(gnu_printf, 2, 3)]] void print(const char* format, ...);
    void flush();

    const time_list_kind kind_;

    slim_mutex lock_;  // Guards all below.
    std::unique_ptr<std::FILE, released_by<std::fclose>> file_;
    std::string last_lib_;
    uint64_t lines_ = 0;
    uint64_t apo_over_10ms_ = 0;  // Up to 15 ms.
    uint64_t apo_over_15ms_ = 0;
    uint64_t entry_over_12ms_ = 0;
    uint64_t lib_over_5ms_ = 0;  // Up to 10 ms.
    uint64_t lib_over_10ms_ = 0;
};

}  // namespace qel
