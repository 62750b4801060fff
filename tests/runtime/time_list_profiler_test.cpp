#include "runtime/time_list_profiler.h"

#include <gtest/gtest.h>

#include "platform/scratch_folder.h"
#include "runtime/logged_lines.h"

namespace qel::test {
namespace {

class time_list_profiler_test : public testing::Test {
protected:
    time_list_profiler_test() { std::filesystem::create_directories(folder); }
    ~time_list_profiler_test() override { std::filesystem::remove(path); }

    std::string text() const { return read_file(path, std::ios::in); }

    const std::filesystem::path folder = L"C:\\ProgramData\\Quelvara\\time_list";
    const std::wstring stamp = unique_name();
    const std::filesystem::path path = folder / (stamp + L"_role.txt");
    logged_lines log;
};

TEST_F(time_list_profiler_test, lists_library_calls_and_names_each_library_once) {
    const std::string calls =
        "a.dll initialization takes 42 ns\n"
        "     1, lib_diff_ns:   5000000, proc_num:  3, lib: a.dll\n"
        "     2, lib_diff_ns:   5000001, proc_num: 12\n"
        "[t]      3, lib_diff_ns:  10000000, proc_num:  0\n"
        "     4, lib_diff_ns: 1000000001, proc_num:  1, lib: b.dll\n";
    {
        time_list_profiler profiler("role", stamp, time_list_kind::library_calls);
        profiler.write_load_time("a.dll", 42);
        profiler.write_load_time("b.dll", 0);
        profiler.write({"", 0, 11'000'000, {{5'000'000, 3}, {5'000'001, 12}}, "a.dll"});
        profiler.write({"t", 0, 0, {{10'000'000, 0}}, "a.dll"});
        profiler.write({"", 0, 99'000'000, {}, "b.dll"});
        profiler.write({"", 0, 0, {{1'000'000'001, 1}}, "b.dll"});
        EXPECT_EQ(text(), calls);
    }
    EXPECT_EQ(text(), calls + "total process count: 4, lib > 5ms: 2, lib > 10ms: 1\n");
    EXPECT_EQ(log.take(), lines{"[qel][info] total process count: 4, apo > 10ms: 2, apo > 15ms: 0, lib > 5ms: 2, "
                                "lib > 10ms: 1\n"});
}

TEST_F(time_list_profiler_test, lists_real_time_calls_and_counts_those_beyond_each_bound) {
    {
        time_list_profiler profiler("role", stamp, time_list_kind::real_time_calls);
        profiler.write({"", 12'000'000, 10'000'000, {}, ""});
        profiler.write({"", 12'000'001, 15'000'000, {}, ""});
        profiler.write({"", 7, 15'000'001, {}, ""});
    }
    EXPECT_EQ(text(),
              "     1, apo_entry_diff:  12000000, apo_diff_ns:  10000000\n"
              "     2, apo_entry_diff:  12000001, apo_diff_ns:  15000000\n"
              "     3, apo_entry_diff:         7, apo_diff_ns:  15000001\n"
              "total process count: 3, apo > 10ms: 1, apo > 15ms: 1, entry > 12ms: 1\n");
}

TEST_F(time_list_profiler_test, still_counts_when_its_file_cannot_be_opened) {
    time_list_profiler("role", L"absent\\1", time_list_kind::real_time_calls).write({"", 0, 16'000'000, {}, ""});
    EXPECT_EQ(log.take(), (lines{"[qel][info] Filepath: C:\\ProgramData\\Quelvara\\time_list\\absent\\1_role.txt\n",
                                 "[qel][info] Failed to create profiling file: 2\n",
                                 "[qel][info] total process count: 1, apo > 10ms: 0, apo > 15ms: 1, lib > 5ms: 0, "
                                 "lib > 10ms: 0\n"}));
}

}  // namespace
}  // namespace qel::test
