// A time-critical thread that runs the library, so that a call of several milliseconds never holds up the real-time
// thread, which only hands it jobs. The destructor stops and joins it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/lib_registry.h"
#include "platform/handles.h"
#include "platform/locks.h"

namespace qel::aecnr {

// What a period decided.
struct library_job {
    qel_lib_registry* registry;
    uint32_t feature_index;
    uint32_t generation;  // Of the queues; a job from before their last restart does nothing.
};

class worker_thread {
public:
    // An affinity mask of 0 leaves the choice to the system. Throws when no thread can be made.
    worker_thread(uint32_t affinity, std::function<void(const library_job&)> run_job);
    ~worker_thread();

    // Replaces a job that has not been started yet.
    void hand_over(const library_job& job);

private:
    void worker_thread_loop();
    void apply_thread_settings() const;
    std::optional<library_job> next_job();

    const uint32_t affinity_;
    const std::function<void(const library_job&)> run_job_;

    slim_mutex worker_lock_;  // Guards the job and the stop flag.
    slim_condition worker_wake_;
    std::optional<library_job> ready_job_;
    bool worker_stop_ = false;

    unique_handle thread_;
};

}  // namespace qel::aecnr
