// A queue of samples between one producer and one consumer, which may be different threads. A transfer holds the
// ring's lock for one copy, never waits for samples or room, and allocates nothing.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <span>

#include "platform/locks.h"
#include "platform/zero_pages.h"
#include "runtime/sample_converters.h"

namespace qel {

// What read_block and write_block move: one block of a 16-bit algorithm library.
constexpr uint32_t ring_block_samples = 256;

// The size argument of the smallest ring that holds more than `samples`.
constexpr uint32_t ring_bits_for(uint32_t samples) {
    return std::bit_width(samples);
}

// It is for the owner to look at fill() before reading and at free_space() before writing. A transfer that is larger
// than the whole ring does nothing.
template <class T>
class ring_buffer {
public:
    explicit ring_buffer(uint32_t bits) : storage_(size_t{1} << bits % 32) {}

    uint32_t capacity() const { return static_cast<uint32_t>(storage_.items().size()); }

    // These two take no lock. The other side can only make the true figure larger.
    uint32_t fill() const {
        const counters now = counters_.load(std::memory_order_relaxed);
        return now.write - now.read;
    }
    uint32_t free_space() const { return capacity() - std::min(fill(), capacity()); }

    void write(std::span<const T> samples) {
        write_with(samples.size(), [samples](std::span<T> piece, size_t done) {
            copy_samples(piece, samples.subspan(done, piece.size()));
        });
    }

    void read(std::span<T> samples) {
        read_with(samples.size(),
                  [samples](std::span<const T> piece, size_t done) { copy_samples(samples.subspan(done), piece); });
    }

    template <class Converter = decltype(&int16_to_float_unscaled)>
    void write_block(std::span<const int16_t> block, Converter convert = int16_to_float_unscaled) {
        write_with(ring_block_samples,
                   [&](std::span<T> piece, size_t done) { convert(piece, block.subspan(done, piece.size())); });
    }

    template <class Converter = decltype(&float_to_int16_truncated)>
    void read_block(std::span<int16_t> block, Converter convert = float_to_int16_truncated) {
        read_with(ring_block_samples,
                  [&](std::span<const T> piece, size_t done) { convert(block.subspan(done), piece); });
    }

    // Transfers without a buffer in between: visit(piece, done) is called under the lock for each of at most two pieces
    // of the storage, where `done` counts the samples of the piece before.
    template <class Visitor>
    void write_with(size_t count, Visitor visit) {
        transfer(&counters::write, count, visit);
    }

    template <class Visitor>
    void read_with(size_t count, Visitor visit) {
        transfer(&counters::read, count, visit);
    }

    // Discards the oldest samples.
    void skip(size_t count) {
        read_with(count, [](std::span<const T>, size_t) {});
    }

    void reset() {
        const std::lock_guard guard(lock_);
        counters_.store({}, std::memory_order_relaxed);
    }

private:
    // Both run freely and wrap at 2^32, which the capacity divides.
    struct alignas(uint64_t) counters {
        uint32_t read;
        uint32_t write;
    };

    template <class Visitor>
    void transfer(uint32_t counters::*side, size_t count, Visitor& visit) {
        if (count > capacity()) return;
        const std::lock_guard guard(lock_);
        counters now = counters_.load(std::memory_order_relaxed);
        const std::span<T> to_end = storage_.items().subspan(now.*side & (capacity() - 1));
        visit(to_end.first(std::min(count, to_end.size())), 0);
        if (count > to_end.size()) visit(storage_.items().first(count - to_end.size()), to_end.size());
        now.*side += static_cast<uint32_t>(count);
        counters_.store(now, std::memory_order_relaxed);
    }

    slim_mutex lock_;
    zero_pages<T> storage_;  // Guarded by lock_.
    // Written under lock_. They share one word so that fill() cannot see half of a reset.
    std::atomic<counters> counters_{};
};

}  // namespace qel
