#include "effects/echo_cancelling/worker_thread.h"

#include <stdexcept>

#include "platform/base_processing_object.h"
#include "runtime/log.h"

namespace qel::aecnr {

worker_thread::worker_thread(uint32_t affinity, std::function<void(const library_job&)> run_job)
    : affinity_(affinity), run_job_(std::move(run_job)) {
    const auto start = [](void* self) -> DWORD {
        static_cast<worker_thread*>(self)->worker_thread_loop();
        return 0;
    };
    thread_.reset(CreateThread(nullptr, 0, start, this, 0, nullptr));
    if (!thread_) throw std::runtime_error("cannot start the worker thread");
}

worker_thread::~worker_thread() {
    {
        const std::lock_guard guard(worker_lock_);
        worker_stop_ = true;
    }
    worker_wake_.notify_all();
    WaitForSingleObject(thread_.get(), INFINITE);
}

QEL_RT_CODE void worker_thread::hand_over(const library_job& job) {
    {
        const std::lock_guard guard(worker_lock_);
        ready_job_ = job;
    }
    worker_wake_.notify_all();
}

void worker_thread::worker_thread_loop() {
    apply_thread_settings();
    while (const std::optional<library_job> job = next_job()) guarded([&] { run_job_(*job); });
}

void worker_thread::apply_thread_settings() const {
    const auto expect = [](bool done, const char* setting) {
        if (!done) qel_log(log_level::err, "Failed to set thread %s, 0x%08lX\n", setting, GetLastError());
    };
    const HANDLE self = GetCurrentThread();
    THREAD_POWER_THROTTLING_STATE never_throttled{THREAD_POWER_THROTTLING_CURRENT_VERSION,
                                                  THREAD_POWER_THROTTLING_EXECUTION_SPEED, 0};
    MEMORY_PRIORITY_INFORMATION memory{MEMORY_PRIORITY_NORMAL};
    expect(SetThreadInformation(self, ThreadPowerThrottling, &never_throttled, sizeof never_throttled),
           "power throttling");
    expect(SetThreadInformation(self, ThreadMemoryPriority, &memory, sizeof memory), "memory priority");
    expect(SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL), "priority");
    if (affinity_ != 0) expect(SetThreadAffinityMask(self, affinity_) != 0, "affinity mask");
}

// Nothing once the thread is to stop.
std::optional<library_job> worker_thread::next_job() {
    std::unique_lock lock(worker_lock_);
    worker_wake_.wait(lock, [this] { return ready_job_ || worker_stop_; });
    return worker_stop_ ? std::nullopt : std::exchange(ready_job_, std::nullopt);
}

}  // namespace qel::aecnr
