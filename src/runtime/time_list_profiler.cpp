#include "runtime/time_list_profiler.h"

#include <cerrno>
#include <cstdarg>

#include "runtime/clock.h"
#include "runtime/data_folder.h"
#include "runtime/log.h"

namespace qel {
namespace {

constexpr uint64_t ms = 1'000'000;

std::wstring path_of(const std::string& name, const std::wstring& stamp) {
    constexpr size_t digits_to_the_second = 14;
    const std::wstring prefix = stamp.empty() ? local_time_stamp().substr(0, digits_to_the_second) : stamp;
    return data_folder + (L"\\time_list\\" + prefix) + L'_' + std::wstring(name.begin(), name.end()) + L".txt";
}

}  // namespace

time_list_profiler::time_list_profiler(const std::string& name, const std::wstring& stamp, time_list_kind kind)
    : kind_(kind) {
    const std::wstring path = path_of(name, stamp);
    file_.reset(_wfopen(path.c_str(), L"w"));
    if (file_) return;
    const int error = errno;
    qel_log(log_level::info, "Filepath: %s\n", wstring_to_utf8(path).c_str());
    qel_log(log_level::info, "Failed to create profiling file: %d\n", error);
}

time_list_profiler::~time_list_profiler() {
    qel_log(log_level::info,
            "total process count: %llu, apo > 10ms: %llu, apo > 15ms: %llu, lib > 5ms: %llu, lib > 10ms: %llu\n",
            lines_, apo_over_10ms_, apo_over_15ms_, lib_over_5ms_, lib_over_10ms_);
    if (kind_ == time_list_kind::real_time_calls) {
        print("total process count: %llu, apo > 10ms: %llu, apo > 15ms: %llu, entry > 12ms: %llu\n", lines_,
              apo_over_10ms_, apo_over_15ms_, entry_over_12ms_);
    } else {
        print("total process count: %llu, lib > 5ms: %llu, lib > 10ms: %llu\n", lines_, lib_over_5ms_, lib_over_10ms_);
    }
}

void time_list_profiler::write(const profiling_record& record) {
    const std::lock_guard guard(lock_);
    if (kind_ == time_list_kind::real_time_calls) {
        write_real_time_call(record);
    } else {
        for (const auto& timing : record.lib_timings) write_library_call(record, timing);
    }
    flush();
}

void time_list_profiler::write_load_time(const std::string& lib_name, int64_t duration_ns) {
    if (lib_name.empty() || duration_ns == 0) return;
    const std::lock_guard guard(lock_);
    print("%s initialization takes %lld ns\n", lib_name.c_str(), duration_ns);
    flush();
}

void time_list_profiler::write_library_call(const profiling_record& record,
                                            const profiling_record::lib_timing& timing) {
    begin_line(record);
    print(", lib_diff_ns: %9llu, proc_num: %2u", timing.lib_diff_ns, timing.proc_num);
    if (record.lib_name != last_lib_) {
        last_lib_ = record.lib_name;
        print(", lib: %s", last_lib_.c_str());
    }
    print("\n");
    if (timing.lib_diff_ns > 5 * ms) ++(timing.lib_diff_ns > 10 * ms ? lib_over_10ms_ : lib_over_5ms_);
}

void time_list_profiler::write_real_time_call(const profiling_record& record) {
    begin_line(record);
    print(", apo_entry_diff: %9llu, apo_diff_ns: %9llu\n", record.apo_entry_diff, record.apo_diff);
    if (record.apo_entry_diff > 12 * ms) ++entry_over_12ms_;
}

void time_list_profiler::begin_line(const profiling_record& record) {
    if (!record.tag.empty()) print("[%s] ", record.tag.c_str());
    print("%6llu", ++lines_);
    if (record.apo_diff > 10 * ms) ++(record.apo_diff > 15 * ms ? apo_over_15ms_ : apo_over_10ms_);
}

void time_list_profiler::print(const char* format, ...) {
    if (!file_) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file_.get(), format, arguments);
    va_end(arguments);
}

void time_list_profiler::flush() {
    if (file_) std::fflush(file_.get());
}

}  // namespace qel
