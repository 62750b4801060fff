#include "platform/module_lock.h"

#include <vector>

#include "platform/handles.h"
#include "platform/locks.h"

namespace qel {
namespace {

// A thread cannot report its own end, since it would still be running this library's code afterwards; its handle can.
slim_mutex detached_lock;
std::vector<unique_handle> detached_threads;

void forget_ended_threads() {
    std::erase_if(detached_threads,
                  [](const unique_handle& thread) { return WaitForSingleObject(thread.get(), 0) != WAIT_TIMEOUT; });
}

}  // namespace

bool run_detached(LPTHREAD_START_ROUTINE routine, void* argument) noexcept try {
    const std::lock_guard lock(detached_lock);
    forget_ended_threads();
    unique_handle& thread = detached_threads.emplace_back();
    thread.reset(CreateThread(nullptr, 0, routine, argument, 0, nullptr));
    return thread != nullptr;
} catch (const std::bad_alloc&) {
    return false;
}

bool module_can_unload() {
    // An object starts its detached thread before it drops its lock, so the count is read first.
    if (module_lock_count != 0) return false;
    const std::lock_guard lock(detached_lock);
    forget_ended_threads();
    return detached_threads.empty();
}

}  // namespace qel
