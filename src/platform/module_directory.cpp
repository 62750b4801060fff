#include "platform/module_directory.h"

namespace qel {

unique_module load_library(const std::wstring& file_name) {
    if (file_name.find_first_of(L"\\/:") != std::wstring::npos) return unique_module(LoadLibraryW(file_name.c_str()));

    const std::wstring beside_us = module_directory + L'\\' + file_name;
    if (!module_directory.empty() && GetFileAttributesW(beside_us.c_str()) != INVALID_FILE_ATTRIBUTES) {
        constexpr DWORD imports_from = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
        return unique_module(LoadLibraryExW(beside_us.c_str(), nullptr, imports_from));
    }
    return unique_module(LoadLibraryExW(file_name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace qel
