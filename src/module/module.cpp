// The library as a COM server: what happens when it is loaded, and its two exports.

#include <windows.h>

#include <shlwapi.h>

#include "effects/capture_16k/kdmfx.h"
#include "effects/downlink/dl_nr.h"
#include "effects/echo_cancelling/aecnr.h"
#include "effects/preprocess/preprocess.h"
#include "effects/stream/sfx.h"
#include "module/class_factory.h"
#include "platform/module_directory.h"

namespace qel {
namespace {

struct object_map_entry {
    const effect_class& description;
    IClassFactory& factory;
};

template <class Effect>
constinit class_factory<Effect> factory_of;

template <class Effect>
constexpr object_map_entry entry_for{Effect::description, factory_of<Effect>};

QEL_RT_CONST constexpr object_map_entry object_map[] = {entry_for<qel_apo_kdmfx>, entry_for<qel_apo_mfx_aecnr>,
                                                        entry_for<qel_apo_mfx_dl_nr>, entry_for<qel_apo_mfx_preprocess>,
                                                        entry_for<qel_apo_sfx>};

// The algorithm libraries lie beside this one, and may themselves load further files from there.
void record_module_directory(HINSTANCE instance) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return;
    PathRemoveFileSpecW(path);
    SetDllDirectoryW(path);
    module_directory = path;
}

}  // namespace
}  // namespace qel

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    return reason != DLL_PROCESS_ATTACH || SUCCEEDED(qel::guarded([=] { qel::record_module_directory(instance); }));
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const auto& [description, factory] : qel::object_map) {
        if (description.registration.clsid == clsid) return factory.QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    return qel::module_can_unload() ? S_OK : S_FALSE;
}
