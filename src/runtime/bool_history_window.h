// The last so many answers to a question, such as whether a library call was slow. It has no lock, and only assign
// allocates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qel {

class bool_history_window {
public:
    // Replaces the entries by `length` copies of `fill`.
    void assign(uint32_t length, bool fill) {
        entries_.resize(length);
        fill_ = fill;
        reset();
    }

    // Replaces the oldest entry.
    void push(bool value) {
        if (entries_.empty()) return;
        entries_[oldest_] = value;
        oldest_ = (oldest_ + 1) % entries_.size();
    }

    void reset() {
        std::ranges::fill(entries_, fill_);
        oldest_ = 0;
    }

    uint32_t length() const { return static_cast<uint32_t>(entries_.size()); }
    uint32_t count_true() const { return static_cast<uint32_t>(std::ranges::count(entries_, true)); }

private:
    std::vector<uint8_t> entries_;
    size_t oldest_ = 0;
    bool fill_ = false;
};

}  // namespace qel
