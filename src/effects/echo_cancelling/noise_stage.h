// The built-in noise suppressor on every channel, which takes the main library's place while that is bypassed.
// Real-time thread only.
#pragma once

#include <span>
#include <vector>

#include "effects/common/block_adapter.h"
#include "effects/common/channel_libraries.h"
#include "effects/common/endpoint_volume.h"
#include "effects/echo_cancelling/diagnostics.h"
#include "effects/echo_cancelling/settings.h"

namespace qel::aecnr {

class noise_stage {
public:
    noise_stage(stream_format format, const settings& tuning, const endpoint_volume& volume)
        : format_(format), settings_(tuning), volume_(volume), adapter_(format.frames_10ms(), format.channels) {}

    // Loads nothing at a rate that the suppressor does not have, nor for a stream that goes to a speech library.
    void load_ecns_instances();
    bool on() const { return settings_.ecns_enabled && !ecns_instances_.empty(); }

    // Returns the frames put into `output`, which may be fewer than came in.
    uint32_t run_ecns_stage(std::span<const float> input, std::span<float> output, recorders* dumps);

    // Forgets what is waiting for a whole block.
    void reset() { adapter_.reset(); }

private:
    void process_block(std::span<const float> input, std::span<float> output, recorders* dumps);

    const stream_format format_;
    const settings& settings_;
    const endpoint_volume& volume_;
    block_adapter adapter_;
    channel_libraries ecns_instances_;
    std::vector<std::span<int16_t>> planes_;  // Every instance's input, then every instance's output.
};

}  // namespace qel::aecnr
