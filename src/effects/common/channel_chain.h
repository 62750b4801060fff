// An equaliser followed by a gain control on every channel, either of which may be left out. Real-time thread only;
// processing allocates nothing.
#pragma once

#include <span>
#include <vector>

#include "effects/common/block_adapter.h"
#include "effects/common/channel_libraries.h"
#include "effects/common/endpoint_volume.h"
#include "effects/common/equaliser_set.h"
#include "effects/common/gain_settings.h"
#include "platform/media_type.h"
#include "runtime/wav_recorder.h"

namespace qel {

class channel_chain {
public:
    // What runs in one period.
    struct route {
        const equaliser_set* equalisers = nullptr;
        bool gain_control = false;
        wav_recorder<int16_t>* recorder = nullptr;  // Takes the chain's output.
    };

    channel_chain(stream_format format, const gain_settings& gain, endpoint_volume& volume);

    // Loads nothing unless the settings want a gain.
    void load_gain_controls();
    bool gain_control_on() const { return !gc_instances_.empty() && gain_.wanted(); }

    // Returns the frames put into `output`, which may be the input. The equaliser takes whole blocks of 10 ms only, so
    // with it they may be fewer than came in. An empty route copies.
    uint32_t process(const route& stages, std::span<const float> input, std::span<float> output);

    // Forgets what is waiting for a whole block.
    void reset() { adapter_.reset(); }

private:
    uint32_t max_gain_frames() const { return format_.frames_10ms() + format_.frames_10ms() / 2; }
    void build_chain_planes(const route& stages);
    void process_block(const route& stages, std::span<const float> input, std::span<float> output);
    void follow_volume();

    const stream_format format_;
    const gain_settings& gain_;
    endpoint_volume& volume_;
    block_adapter adapter_;
    channel_libraries gc_instances_;
    std::vector<std::span<int16_t>> input_planes_;   // Where each channel's first stage reads,
    std::vector<std::span<int16_t>> output_planes_;  // and where its last stage writes.
};

}  // namespace qel
