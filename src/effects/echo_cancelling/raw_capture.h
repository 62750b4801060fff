// Takes the microphones from the block that the pre-processing effect publishes, converting their rate if need be.
// Made by the format set-up, then used by the real-time thread alone.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "effects/common/capture_block.h"
#include "host/src_pair.h"

namespace qel::aecnr {

class raw_capture {
public:
    raw_capture(capture_block block, stream_format format);

    // Fills a period. False, with the samples untouched, unless the block holds one of the same channels and duration.
    bool read(std::span<float> samples);

private:
    void resample_10ms(size_t index, std::span<float> samples);

    const capture_block block_;
    const stream_format format_;

    // For the rate that the block had when it was opened, if that is not the stream's.
    stream_format shared_format_;
    std::vector<std::unique_ptr<block_resampler>> raw_resamplers_;
    std::vector<float> raw_interleaved_;
    std::vector<float> raw_planar_;
    std::vector<std::span<float>> raw_planes_;  // One for each channel, in raw_planar_.
    std::vector<float> resampled_plane_;
};

}  // namespace qel::aecnr
