// Locks that the real-time thread may take. Windows' slim locks allocate nothing, own no handle and wake a thread
// in a fraction of the time that this toolchain's std::condition_variable needs.
#pragma once

#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qel {

#ifdef _WIN32

class slim_mutex {
public:
    slim_mutex() = default;
    slim_mutex(const slim_mutex&) = delete;
    slim_mutex& operator=(const slim_mutex&) = delete;

    void lock() { AcquireSRWLockExclusive(&lock_); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != 0; }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }

private:
    friend class slim_condition;
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class slim_condition {
public:
    template <class Predicate>
    void wait(std::unique_lock<slim_mutex>& lock, Predicate done) {
        while (!done()) SleepConditionVariableSRW(&condition_, &lock.mutex()->lock_, INFINITE, 0);
    }

    void notify_all() { WakeAllConditionVariable(&condition_); }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

#else

using slim_mutex = std::mutex;

#endif

}  // namespace qel
