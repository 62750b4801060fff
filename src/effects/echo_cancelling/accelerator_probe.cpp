#include "effects/echo_cancelling/accelerator_probe.h"

#include "platform/com.h"
#include "platform/module_directory.h"

namespace qel::aecnr {
namespace {

enum class probe_state : uint32_t { never_requested = 0, requested = 1, done = 2 };

slim_mutex gna_probe_mutex;
std::atomic<probe_state> gna_probe_state{probe_state::never_requested};

constexpr uint32_t probe_bytes = 100;

// Each returns 0 for success.
struct gna_functions {
    int32_t (*get_count)(uint32_t* count);
    int32_t (*open)(uint32_t device);
    int32_t (*alloc)(uint32_t requested, uint32_t* granted, void** memory);
    int32_t (*free)(void* memory);
    int32_t (*close)(uint32_t device);

    bool find(HMODULE gna) {
        return find_export(gna, "Gna2DeviceGetCount", get_count) && find_export(gna, "Gna2DeviceOpen", open) &&
               find_export(gna, "Gna2MemoryAlloc", alloc) && find_export(gna, "Gna2MemoryFree", free) &&
               find_export(gna, "Gna2DeviceClose", close);
    }
};

}  // namespace

accelerator_probe::guard accelerator_probe::try_guard() const {
    if (!gna_usable_) return {};
    guard held(gna_probe_mutex, std::try_to_lock);
    return gna_probe_state == probe_state::requested ? guard() : std::move(held);
}

void accelerator_probe::mark_requested() {
    gna_probe_state = probe_state::requested;
}

void accelerator_probe::run() {
    gna_usable_ = guarded([this] { return probe() ? S_OK : E_FAIL; }) == S_OK;
    gna_probe_state = probe_state::done;
}

bool accelerator_probe::probe() {
    if (!gna_) gna_ = load_library(L"gna.dll");
    gna_functions gna{};
    uint32_t count = 0;
    if (!gna_ || !gna.find(gna_.get()) || gna.get_count(&count) != 0 || gna.open(count - 1) != 0) return false;
    uint32_t granted = 0;
    void* memory = nullptr;
    // A device that has no memory to spare has still answered.
    if (gna.alloc(probe_bytes, &granted, &memory) == 0 && memory) gna.free(memory);
    return gna.close(count - 1) == 0;
}

}  // namespace qel::aecnr
