// The resamplers between a device's rate and the two rates of the algorithm libraries, for one channel. Each direction
// of each is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "resampler/src.h"

namespace qel {

// Converts blocks of 10 ms between two rates. The directions keep separate state.
class block_resampler {
public:
    block_resampler(uint32_t in_rate, uint32_t in_frames, uint32_t out_rate, uint32_t out_frames)
        : in_frames_(in_frames),
          out_frames_(out_frames),
          converter_(static_cast<float>(in_rate), in_frames, static_cast<float>(out_rate), out_frames) {}

    // Both take one block, need room for one block of the other rate, and return the part of `room` that they filled.
    std::span<float> forward(std::span<const float> block, std::span<float> room) {
        return convert(&qel_src::SRC::input_resample_process_2, block, room.first(out_frames_));
    }

    std::span<float> backward(std::span<const float> block, std::span<float> room) {
        return convert(&qel_src::SRC::output_resample_process_2, block, room.first(in_frames_));
    }

private:
    std::span<float> convert(auto direction, std::span<const float> block, std::span<float> room) {
        int32_t produced = 0;
        (converter_.*direction)(const_cast<float*>(block.data()), block.size(), room.data(), &produced);
        return room.first(produced);
    }

    const uint32_t in_frames_;
    const uint32_t out_frames_;
    qel_src::SRC converter_;
};

struct src_pair {
    src_pair(uint32_t rate, uint32_t frames) : to_16k(rate, frames, 16000, 160), to_48k(rate, frames, 48000, 480) {}

    block_resampler to_16k;
    block_resampler to_48k;
};

inline std::unique_ptr<src_pair> make_src_pair(uint32_t rate, uint32_t frames) {
    return std::make_unique<src_pair>(rate, frames);
}

}  // namespace qel
