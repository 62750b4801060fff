#include "effects/echo_cancelling/algorithm_dump.h"

#include <string>

#include "runtime/data_folder.h"
#include "runtime/encryptor.h"
#include "runtime/log.h"

namespace qel::aecnr {
namespace {

// Every instance writes the same file.
slim_mutex file_lock;

std::string describe(const qel_lib_registry& registry) {
    std::string text = "Lib: " + wstring_to_utf8(registry.current()->file_name()) + '\n';
    for (const std::string& line : registry.dump_parameters()) text += line + '\n';
    return text;
}

std::string describe(library_slots& libraries, uint32_t slot, processing_mode mode) {
    if (const qel_lib_registry* registry = libraries[slot]) {
        const library_slots::turn held = libraries.wait_for_turn();
        return describe(*registry);
    }
    qel_lib_registry placeholders;
    placeholders.load_all(mode);
    return describe(placeholders);
}

// True when nothing is left at the path; otherwise GetLastError says why.
bool clear_path(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
}

}  // namespace

void dump_uplink_algo_info(library_slots& libraries, uint32_t slot, processing_mode mode) {
    std::string text = describe(libraries, slot, mode);
    const std::wstring path = std::wstring(data_folder) + L"\\uplink_algo_dump.raw";
    const std::lock_guard guard(file_lock);
    if (!clear_path(path))
        return qel_log(log_level::info, L"Failed to remove uplink_algo_dump, ec: %lu\n", GetLastError());

    dump_file file(path);
    const qel_encryptor encryptor(file);
    const std::span<std::byte> bytes = std::as_writable_bytes(std::span(text));
    encryptor.scramble(bytes);
    file.write_at(encryptor.content_offset(), bytes);
}

}  // namespace qel::aecnr
