// The record through which a test steers and observes the stand-in for the accelerator's library, which exports it as
// "test_library_control". Set the plain members before the library is in use; the counters may be touched from any
// thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace qel::test {

struct gna_control {
    uint32_t device_count = 2;
    int32_t alloc_status = 0;
    int32_t close_status = 0;

    std::atomic<int> opens = 0;
    std::atomic<uint32_t> opened_device = 0;
    std::atomic<int> live_blocks = 0;
};

}  // namespace qel::test
