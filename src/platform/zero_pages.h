// An array of zeros that takes up memory only where it has been touched. The C library's calloc does not promise
// that everywhere, so on Windows the pages come straight from the system. It does no locking of its own: its owner
// guards it.
#pragma once

#include <cstdlib>
#include <new>
#include <span>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qel {

template <class T>
class zero_pages {
public:
    explicit zero_pages(size_t count) : items_(static_cast<T*>(allocate(count * sizeof(T))), count) {
        if (!items_.data()) throw std::bad_alloc();
    }
    ~zero_pages() { release(items_.data()); }
    zero_pages(const zero_pages&) = delete;
    zero_pages& operator=(const zero_pages&) = delete;

    std::span<T> items() const { return items_; }

private:
#ifdef _WIN32
    static void* allocate(size_t bytes) {
        return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    static void release(void* memory) {
        VirtualFree(memory, 0, MEM_RELEASE);
    }
#else
    static void* allocate(size_t bytes) {
        return std::calloc(bytes, 1);
    }
    static void release(void* memory) {
        std::free(memory);
    }
#endif

    std::span<T> items_;
};

}  // namespace qel
