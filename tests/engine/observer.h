// Watches the loaded library from outside, through its import table: what it allocates and posts, and when its
// worker threads rest. That lets the engine run faster than real time and still give every thread its turn. Through the
// same table it can refuse the library what the system might.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qel::engine {

// What the library has done on one thread.
struct thread_activity {
    uint64_t allocations = 0;
    uint64_t posted_commands = 0;
    DWORD queue_id = 0;            // of the latest post or allocation
    const void* worker = nullptr;  // the one woken last
};

void observe(HMODULE library);

thread_activity& this_thread_activity();

// While it lives, the commands that this thread posts and the workers that it wakes are kept back. They then start
// after a real-time call and never in the middle of it, so that what a period does is the same on every run.
class kept_back_work {
public:
    kept_back_work();
    kept_back_work(const kept_back_work&) = delete;
    ~kept_back_work();

    std::vector<std::function<void()>> starts;
};

// What the library is refused, on any thread, while a refused_calls lives, as when the system runs short.
enum class refusal {
    work_queues,  // every queue that it allocates
    work_items,   // every command that it puts on a queue
};

class refused_calls {
public:
    explicit refused_calls(refusal what);
    refused_calls(const refused_calls&) = delete;
    ~refused_calls();

    // Those refused since it was made.
    uint64_t count() const;

private:
    const refusal what_;
    const uint64_t earlier_;
};

// While it lives, one allocation of the library on this thread fails, as when memory runs out: the one after `spared`
// others.
class refused_allocation {
public:
    explicit refused_allocation(int spared = 0);
    refused_allocation(const refused_allocation&) = delete;
    ~refused_allocation();

    bool happened() const;
};

// Blocks that the library has allocated, on any thread, and not freed.
size_t live_allocations();

// Of the whole process.
size_t open_handles();
size_t resident_bytes();

// Returns once the worker has done all that it was woken for.
void wait_until_resting(const void* worker);

// Moves the system clock as the library sees it.
void shift_system_clock(int64_t units_of_100ns);

// While it lives, the system clock as the library sees it moves only when shifted, however long the test takes.
class still_system_clock {
public:
    still_system_clock();
    still_system_clock(const still_system_clock&) = delete;
    ~still_system_clock();
};

}  // namespace qel::engine
