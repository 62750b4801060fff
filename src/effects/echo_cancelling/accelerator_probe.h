// Keeps asking whether the neural accelerator answers, until it once does not. The real-time thread requests a probe
// and the work queue runs it; one is under way at a time in the whole process.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/handles.h"
#include "platform/locks.h"

namespace qel::aecnr {

class accelerator_probe {
public:
    // While a period holds this, no instance requests a probe.
    using guard = std::unique_lock<slim_mutex>;

    // Never waits. The guard is empty when there is to be no probe now.
    guard try_guard() const;
    // To be called with the guard held, just before the command is posted.
    void mark_requested();

    void run();

private:
    bool probe();

    std::atomic<bool> gna_usable_{true};
    unique_module gna_;  // Only run uses it.
};

}  // namespace qel::aecnr
