// Counts what keeps this library loaded. Any thread may call these.
#pragma once

#include <windows.h>

#include <atomic>

namespace qel {

// Every COM object, reference to a class factory and server lock holds one.
inline std::atomic<long> module_lock_count{0};

// Runs `routine` on a thread that nobody waits for, and keeps the library loaded until that thread has ended.
// False when no thread could be made.
bool run_detached(LPTHREAD_START_ROUTINE routine, void* argument) noexcept;

bool module_can_unload();

}  // namespace qel
