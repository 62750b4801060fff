// Owners of what Windows hands out. Each owner is guarded by whoever holds it.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <memory>
#include <type_traits>

namespace qel {

template <auto release>
struct released_by {
    template <class T>
    void operator()(T* resource) const {
        release(resource);
    }
};

// Empty means null, so the INVALID_HANDLE_VALUE of a failed CreateFileW must not be put into one.
using unique_handle = std::unique_ptr<void, released_by<CloseHandle>>;
using unique_module = std::unique_ptr<std::remove_pointer_t<HMODULE>, released_by<FreeLibrary>>;
using unique_view = std::unique_ptr<void, released_by<UnmapViewOfFile>>;

template <class T>
using unique_task_memory = std::unique_ptr<T, released_by<CoTaskMemFree>>;

// Sets `function` to the module's export of that name; false when there is none.
template <class Function>
bool find_export(HMODULE module, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

}  // namespace qel
