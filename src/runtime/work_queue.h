// Takes work off the real-time thread: an effect posts a numbered command, and a thread of a real-time work queue
// hands it back to the effect.
#pragma once

#include <windows.h>

#include <rtworkq.h>

#include <atomic>
#include <cstdint>

#include "platform/com.h"

namespace qel {

// A work item holds a reference to its target, so the target outlives every command that it posted.
struct async_target : IUnknown {
    virtual void handle_async_command(uint32_t command) = 0;
};

class qel_async_callback;

class rt_work_queue {
public:
    // Uses the given queue, or allocates one of its own for 0.
    explicit rt_work_queue(DWORD queue_id);
    rt_work_queue(const rt_work_queue&) = delete;
    rt_work_queue& operator=(const rt_work_queue&) = delete;
    // May run on any thread, those of the queue too.
    ~rt_work_queue();

    // A command that cannot be queued, for want of memory too, is lost; then false. Posts that keep failing are logged
    // when they begin to, and without a queue, which its allocation has logged, they fail quietly. Any thread may post.
    bool post(async_target& target, uint32_t command) noexcept;

private:
    // The line that names the step that failed, or null.
    const char* queue_command(async_target& target, uint32_t command);

    com_ref<qel_async_callback> async_callback_;
    bool owned_ = false;
    std::atomic<bool> failing_{false};  // Whether the last post failed.
};

}  // namespace qel
