// Collects what the code in the test program logs, at the levels up to a given one, for as long as the object lives.
#pragma once

#include "engine/log_capture.h"
#include "runtime/log.h"

namespace qel::test {

using engine::lines;

class logged_lines : public engine::log_capture {
public:
    explicit logged_lines(log_level highest = log_level::aenc_dbg)
        : earlier_mask_(log_mask.exchange((2u << static_cast<uint32_t>(highest)) - 1)) {}
    ~logged_lines() { log_mask = earlier_mask_; }

private:
    const uint32_t earlier_mask_;
};

}  // namespace qel::test
