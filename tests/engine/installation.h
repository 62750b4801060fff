// A private copy of the built library, in a folder of its own, loaded as COM loads it and reached through its two
// exports alone.
#pragma once

#include <filesystem>

#include "platform/com.h"
#include "platform/guid.h"
#include "platform/handles.h"
#include "platform/scratch_folder.h"

namespace qel::engine {

namespace effect_id {
constexpr CLSID capture_16k = "FE15EEBD-6292-4CE7-AA01-8094EFB27E7A"_guid;
constexpr CLSID echo_cancelling = "FB19AA08-04A2-4810-8846-DF71A3DA56DB"_guid;
constexpr CLSID downlink = "FD278210-3175-4909-B46A-DF2CA8C20D46"_guid;
constexpr CLSID preprocess = "FA8B455E-13FB-4D1B-8DCF-4E1239DAD425"_guid;
constexpr CLSID stream = "FC6D7D4E-5D4B-4CF6-AC04-7A585769B45F"_guid;
constexpr CLSID all[] = {capture_16k, echo_cancelling, downlink, preprocess, stream};
}  // namespace effect_id

class installation {
public:
    explicit installation(const std::filesystem::path& shipped_files = test::program_folder());
    installation(const installation&) = delete;
    ~installation();

    // The path of a file beside the library.
    std::filesystem::path operator/(const std::filesystem::path& name) const { return folder_ / name; }

    void load();
    // Waits until the library says that it may be unloaded, as COM does; throws when it never does.
    void wait_until_unused() const;
    void unload();

    HRESULT get_class_object(REFCLSID clsid, REFIID iid, void** object) const;
    HRESULT can_unload_now() const;
    ComPtr<IClassFactory> factory(REFCLSID clsid) const;

private:
    test::scratch_folder folder_;
    HMODULE module_ = nullptr;
    decltype(&DllGetClassObject) get_class_object_ = nullptr;
    decltype(&DllCanUnloadNow) can_unload_now_ = nullptr;
};

// Throws, naming the call, when it failed.
void require(HRESULT hr, const char* call);

}  // namespace qel::engine
