// An audio buffer that shows misuse: touching the sample after its end faults at once, writing before its start is
// found afterwards, and a sample that was never written is a recognisable NaN.
#pragma once

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <span>
#include <stdexcept>

namespace qel::engine {

class guarded_buffer {
public:
    explicit guarded_buffer(size_t capacity) : capacity_((capacity / page_samples + 2) * page_samples) {
        pages_ = static_cast<float*>(
            VirtualAlloc(nullptr, (capacity_ + page_samples) * sizeof(float), MEM_RESERVE, PAGE_NOACCESS));
        if (!pages_ || !VirtualAlloc(pages_, capacity_ * sizeof(float), MEM_COMMIT, PAGE_READWRITE)) {
            throw std::bad_alloc();
        }
    }
    guarded_buffer(const guarded_buffer&) = delete;
    ~guarded_buffer() { VirtualFree(pages_, 0, MEM_RELEASE); }

    // Poisoned room for `count` samples, ending where the memory does.
    std::span<float> prepare(size_t count) {
        const std::span<float> with_fence = std::span(pages_, capacity_).last(count + fence_samples);
        std::ranges::fill(with_fence, std::bit_cast<float>(poison));
        fence_ = with_fence.first(fence_samples);
        return with_fence.last(count);
    }

    // A copy of a record, ending where the memory does.
    template <class Record>
    Record* place(const Record& record) {
        static_assert(sizeof(Record) % sizeof(float) == 0);
        return new (prepare(sizeof(Record) / sizeof(float)).data()) Record(record);
    }

    void check() const {
        if (!std::ranges::all_of(fence_, is_poison)) throw std::runtime_error("the effect wrote before a buffer");
    }

    static bool is_poison(float sample) { return std::bit_cast<uint32_t>(sample) == poison; }

private:
    static constexpr size_t page_samples = 4096 / sizeof(float);
    static constexpr size_t fence_samples = 16;
    static constexpr uint32_t poison = 0x7FC0DEAD;

    size_t capacity_;
    float* pages_;
    std::span<float> fence_;
};

}  // namespace qel::engine
