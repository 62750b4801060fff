#include "runtime/timed_ring_buffer.h"

#include <algorithm>

namespace qel {

uint64_t timed_ring_buffer::oldest_time_stamp() const {
    const std::lock_guard guard(lock_);
    return block_count_ > 0 ? blocks_[oldest_block_].time_stamp : 0;
}

void timed_ring_buffer::write(std::span<const float> samples, uint64_t time_stamp) {
    if (samples.empty() || samples.size() > capacity()) return;
    const auto count = static_cast<uint32_t>(samples.size());
    const std::lock_guard guard(lock_);
    make_room(count);
    ring_.write(samples);
    add_record(count, time_stamp);
}

void timed_ring_buffer::reset() {
    const std::lock_guard guard(lock_);
    ring_.reset();
    block_count_ = 0;
}

void timed_ring_buffer::make_room(uint32_t count) {
    while (free_space() < count) {
        // A merged record may span minutes, so it gives up only what is needed.
        const block_record& oldest = blocks_[oldest_block_];
        const uint32_t dropped = oldest.merged ? std::min(oldest.count, count - free_space()) : oldest.count;
        ring_.skip(dropped);
        release_records(dropped);
    }
}

void timed_ring_buffer::add_record(uint32_t count, uint64_t time_stamp) {
    if (block_count_ < max_records) {
        blocks_[(oldest_block_ + block_count_++) % max_records] = {time_stamp, count, false};
    } else {
        block_record& newest = blocks_[(oldest_block_ + max_records - 1) % max_records];
        newest.count += count;
        newest.merged = true;
    }
}

void timed_ring_buffer::release_records(uint32_t count) {
    while (block_count_ > 0 && blocks_[oldest_block_].count <= count) {
        count -= blocks_[oldest_block_].count;
        oldest_block_ = (oldest_block_ + 1) % max_records;
        --block_count_;
    }
    blocks_[oldest_block_].count -= count;
}

}  // namespace qel
