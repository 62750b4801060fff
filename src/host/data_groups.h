// The blocks that the host keeps for one list of an interface-2 library's descriptors, its inputs or its outputs.
// They belong to whichever thread is calling the library.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "qel/comp_interface.h"

namespace qel {

class data_groups {
public:
    // Appends a group of zeroed blocks, and returns its buffers, which stay where they are.
    std::span<const qel_comp_buffer> add(const qel_comp_data_desc& desc, size_t buffer_count);

    void zero();

    std::span<qel_comp_data_group> groups() { return groups_; }

private:
    std::vector<qel_comp_data_group> groups_;
    std::vector<std::vector<qel_comp_buffer>> buffers_;
    std::vector<std::vector<std::byte>> blocks_;
};

}  // namespace qel
