/*
 * Allocates the sample blocks of each group and links group, buffers and blocks by raw pointers.
 */
#include "host/data_groups.h"

#include <algorithm>

namespace qel {

std::span<const qel_comp_buffer> data_groups::add(const qel_comp_data_desc& desc, size_t buffer_count) {
    // Growing the outer vectors moves the inner ones, which keep their heap storage, so pointers
    // taken for earlier groups still hold.
    std::vector<qel_comp_buffer>& buffers = buffers_.emplace_back(buffer_count);
    for (qel_comp_buffer& buffer : buffers) {
        std::vector<std::byte>& block = blocks_.emplace_back(size_t{desc.frame_length} * desc.format.sample_size);
        buffer = {desc.format, desc.frame_length, 0, block.data()};
    }
    groups_.push_back({desc.name, desc.channels, 0, buffers.data()});
    return buffers;
}

void data_groups::zero() {
    for (auto& block : blocks_) std::ranges::fill(block, std::byte{});
}

}  // namespace qel
