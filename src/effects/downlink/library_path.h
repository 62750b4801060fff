// The settings, slots and buffers of the downlink effect's library path. No library is made for the render side, so the
// slots stay empty, the path stays closed and no audio reaches it.
//
// Settings and slots are written by the engine's threads and the work queue; the buffers by the format set-up alone.
#pragma once

#include <atomic>
#include <memory>

#include "effects/common/tuning_store.h"
#include "host/src_pair.h"
#include "platform/media_type.h"
#include "runtime/ring_buffer.h"

namespace qel {

class library_path {
public:
    void read_properties(const endpoint_access& endpoint) {
        if (const auto level = endpoint.user_store.number(level_key)) set_level(*level);
        take(processing_enabled_, endpoint.default_store.number(processing_key));
        take(watchdog_count_, endpoint.default_store.number(watchdog_count_key));
        take(watchdog_threshold_ms_, endpoint.default_store.number(watchdog_threshold_key));
    }

    void set_level(uint32_t level) { level_ = level > max_level ? 0 : level; }
    void add_empty_slot(uint32_t key) { slot_mask_ |= 1u << key; }
    void set_up(stream_format format) { buffers_ = std::make_unique<buffers>(format); }

private:
    // 200 ms on either side of the library, at the device's rate and at its own.
    struct buffers {
        explicit buffers(stream_format format)
            : resamplers(format.sample_rate, format.frames_10ms()),
              ring_bits(ring_bits_for(20 * format.frames_10ms())) {}

        src_pair resamplers;
        const uint32_t ring_bits;
        ring_buffer<float> input_ring{ring_bits};
        ring_buffer<float> library_input_ring{ring_bits};
        ring_buffer<float> library_output_ring{ring_bits};
        ring_buffer<float> output_ring{ring_bits};
    };

    bool processing_enabled_ = false;
    uint32_t watchdog_count_ = 3;
    uint32_t watchdog_threshold_ms_ = 15;
    std::atomic<uint32_t> level_{0};
    std::atomic<uint32_t> slot_mask_{0};
    std::unique_ptr<buffers> buffers_;
};

}  // namespace qel
