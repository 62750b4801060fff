// Files for tests that run side by side, each in its own process.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qel::test {

// Where the build put the test programs, the DLLs and the parameter files.
inline std::filesystem::path program_folder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Differs from every other that a running test holds.
inline std::wstring unique_name() {
    static int count = 0;
    return L"qel_test_" + std::to_wstring(GetCurrentProcessId()) + L'_' + std::to_wstring(++count);
}

// An empty folder that goes away with the object.
class scratch_folder {
public:
    scratch_folder() {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    const std::filesystem::path path_ = std::filesystem::temp_directory_path() / unique_name();
};

inline std::string read_file(const std::filesystem::path& path, std::ios::openmode mode = std::ios::binary) {
    std::ifstream file(path, mode);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace qel::test
