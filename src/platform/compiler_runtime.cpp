// Lets a DLL be unloaded without leaving anything behind. It is linked into each one that ships.
//
// The C++ run time inside a DLL needs a little of POSIX threads: for the guards of local statics, the locale and the
// state of exceptions. MinGW's own implementation of that keeps four handles, a thread-local slot and some memory for
// good, at every load. These few functions take its place. They are not for this library's own code, which has
// platform/locks.h.

#include <pthread.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/locks.h"

namespace __gnu_cxx {
// Frees the reserve from which exceptions are thrown when memory has run out.
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace {

// The run time holds its locks rarely and briefly, so one that can be taken again by its holder stands for them all.
class runtime_lock {
public:
    void lock() {
        if (owner_ != GetCurrentThreadId()) mutex_.lock();
        owner_ = GetCurrentThreadId();
        ++depth_;
    }

    void unlock() {
        if (--depth_ > 0) return;
        owner_ = 0;
        mutex_.unlock();
    }

private:
    qel::slim_mutex mutex_;
    std::atomic<DWORD> owner_{0};
    unsigned depth_ = 0;
};

constinit runtime_lock the_lock;

// The run time makes a single key, for all of its thread-local variables.
constinit DWORD the_slot = FLS_OUT_OF_INDEXES;

struct runtime_release {
    ~runtime_release() {
        if (the_slot != FLS_OUT_OF_INDEXES) FlsFree(the_slot);
        __gnu_cxx::__freeres();
    }
};

// Made first and so destroyed last: the destructors of other statics still use the run time.
[[gnu::init_priority(101)]] const runtime_release at_unload;

}  // namespace

int pthread_mutex_init(pthread_mutex_t*, const pthread_mutexattr_t*) {
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t*) {
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t*) {
    the_lock.lock();
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t*) {
    the_lock.unlock();
    return 0;
}

// Only a thread that finds another initialising the same static waits, and it tests its condition again by itself.
int pthread_cond_wait(pthread_cond_t*, pthread_mutex_t*) {
    the_lock.unlock();
    Sleep(1);
    the_lock.lock();
    return 0;
}

int pthread_cond_broadcast(pthread_cond_t*) {
    return 0;
}

int pthread_once(pthread_once_t* done, void (*routine)()) {
    const std::lock_guard guard(the_lock);
    if (!std::exchange(*done, 1)) routine();
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    if (the_slot != FLS_OUT_OF_INDEXES) return EAGAIN;
    *key = the_slot = FlsAlloc(destructor);
    return the_slot == FLS_OUT_OF_INDEXES ? EAGAIN : 0;
}

void* pthread_getspecific(pthread_key_t key) {
    return FlsGetValue(key);
}

int pthread_setspecific(pthread_key_t key, const void* value) {
    return FlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}
