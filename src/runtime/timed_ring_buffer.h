// A ring of float samples that remembers when each block was written, and makes room for a write by dropping its
// oldest blocks. One producer and one consumer may be different threads; nothing allocates after construction.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/locks.h"
#include "runtime/ring_buffer.h"

namespace qel {

class timed_ring_buffer {
public:
    explicit timed_ring_buffer(uint32_t bits) : ring_(bits) {}

    uint32_t capacity() const { return ring_.capacity(); }
    uint32_t fill() const { return ring_.fill(); }
    uint32_t free_space() const { return ring_.free_space(); }

    // Of the block that holds the oldest sample; 0 when the ring is empty.
    uint64_t oldest_time_stamp() const;

    // Does nothing with more samples than the whole ring holds.
    void write(std::span<const float> samples, uint64_t time_stamp);

    // The reads return false, and change nothing, when the ring holds too few samples.
    bool read(std::span<float> samples) {
        return consume(samples.size(), [&] { ring_.read(samples); });
    }

    template <class Converter>
    bool read_block(std::span<int16_t> block, Converter convert) {
        return consume(ring_block_samples, [&] { ring_.read_block(block, convert); });
    }

    bool skip(size_t count) {
        return consume(count, [&] { ring_.skip(count); });
    }

    void reset();

private:
    struct block_record {
        uint64_t time_stamp;
        uint32_t count;  // The samples not yet read.
        bool merged;     // Stands for several writes.
    };

    // Ten seconds of periods. Beyond that, writes join the newest record: they lose their time stamps, nothing else.
    static constexpr uint32_t max_records = 1024;

    template <class Read>
    bool consume(size_t count, Read read_samples) {
        const std::lock_guard guard(lock_);
        if (count > fill()) return false;
        read_samples();
        release_records(static_cast<uint32_t>(count));
        return true;
    }

    void make_room(uint32_t count);
    void add_record(uint32_t count, uint64_t time_stamp);
    void release_records(uint32_t count);

    mutable slim_mutex lock_;  // Guards all below, and is taken before the inner ring's.
    ring_buffer<float> ring_;
    std::array<block_record, max_records> blocks_{};  // Circular. The counts add up to the fill.
    uint32_t oldest_block_ = 0;
    uint32_t block_count_ = 0;
};

}  // namespace qel
