/*
 * Copies the shipped files into a private folder, loads the main DLL from there and hands it and
 * qel_src.dll to the observer. Class factories come through the loaded module's exports, so a load
 * must come before them. Unloading polls the library until it reports that it is unused, then
 * frees it; the copied files stay, so load can be called again afterwards.
 */
#include "engine/installation.h"

#include <cstdio>

#include "engine/event.h"
#include "engine/observer.h"

namespace qel::engine {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* shipped_names[] = {L"qel_apo.dll",        L"qel_src.dll",      L"qel_eq.dll",
                                            L"qelparam.json",      L"qelparam_eq.json", L"qelparam_eq_s.json",
                                            L"qelparam_eq_ns.json"};

}  // namespace

installation::installation(const fs::path& shipped_files) {
    // copy_file throws when a source is missing or the target exists, so an installation that was
    // constructed has the full set.
    for (const wchar_t* name : shipped_names) fs::copy_file(shipped_files / name, folder_ / name);
    load();
}

installation::~installation() {
    // The wait in unload can throw, which a destructor must not let out. _Exit ends the process
    // without running static destructors while the library is still in use.
    if (FAILED(guarded([this] { unload(); }))) {
        std::fputs("the library stayed in use after everything was released\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

void installation::load() {
    // With this flag and a full path, the loader looks for dependencies in the DLL's own folder
    // first.
    module_ = LoadLibraryExW((folder_ / L"qel_apo.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module_ || !find_export(module_, "DllGetClassObject", get_class_object_) ||
        !find_export(module_, "DllCanUnloadNow", can_unload_now_)) {
        throw std::runtime_error("cannot load qel_apo.dll");
    }
    observe(module_);
    // Each module has its own import table, so this one is observed separately. GetModuleHandleW
    // adds no reference that would have to be freed.
    observe(GetModuleHandleW(L"qel_src.dll"));
}

void installation::wait_until_unused() const {
    // Asking is all that COM offers: there is no event to wait for.
    const ULONGLONG deadline = GetTickCount64() + patience_ms;
    while (can_unload_now() != S_OK) {
        if (GetTickCount64() > deadline) throw std::runtime_error("the library cannot be unloaded");
        SwitchToThread();
    }
}

void installation::unload() {
    if (!module_) return;
    wait_until_unused();
    // The handle is cleared, so a later unload, such as the destructor's, returns at once.
    FreeLibrary(std::exchange(module_, nullptr));
}

HRESULT installation::get_class_object(REFCLSID clsid, REFIID iid, void** object) const {
    return get_class_object_(clsid, iid, object);
}

HRESULT installation::can_unload_now() const {
    return can_unload_now_();
}

ComPtr<IClassFactory> installation::factory(REFCLSID clsid) const {
    ComPtr<IClassFactory> result;
    require(get_class_object(clsid, __uuidof(IClassFactory), &result), "DllGetClassObject");
    return result;
}

void require(HRESULT hr, const char* call) {
    if (SUCCEEDED(hr)) return;
    char message[128];
    std::snprintf(message, sizeof message, "%s failed with 0x%08lX", call, hr);
    throw std::runtime_error(message);
}

}  // namespace qel::engine
