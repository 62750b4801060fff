// Stands in for gna.dll, as far as the accelerator probe uses it.

#include "libraries/gna_control.h"

#define EXPORTED __declspec(dllexport)

extern "C" {

EXPORTED qel::test::gna_control test_library_control;

EXPORTED int32_t Gna2DeviceGetCount(uint32_t* count) {
    *count = test_library_control.device_count;
    return 0;
}

EXPORTED int32_t Gna2DeviceOpen(uint32_t device) {
    // Counted before the check, so a refused open counts too. With 2 devices, 0 and 1 open, and 2
    // gives the status 1.
    ++test_library_control.opens;
    test_library_control.opened_device = device;
    return device < test_library_control.device_count ? 0 : 1;
}

EXPORTED int32_t Gna2MemoryAlloc(uint32_t requested, uint32_t* granted, void** memory) {
    // A failing status counts no block. The memory handed out is the control record itself, so
    // Gna2MemoryFree has nothing to release and only lowers the count.
    if (test_library_control.alloc_status != 0) return test_library_control.alloc_status;
    ++test_library_control.live_blocks;
    *granted = requested;
    *memory = &test_library_control;
    return 0;
}

EXPORTED int32_t Gna2MemoryFree(void*) {
    --test_library_control.live_blocks;
    return 0;
}

EXPORTED int32_t Gna2DeviceClose(uint32_t) {
    return test_library_control.close_status;
}
}
