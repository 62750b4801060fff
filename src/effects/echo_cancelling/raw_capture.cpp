/*
 * Reads a period of microphone samples from a shared block, either straight or through one
 * resampler per channel. The constructor decides from the block's rate at that time whether
 * resamplers are needed, and allocates all buffers then. Each read checks the header afresh
 * against both cases and refuses whatever fits neither, before any sample is written.
 */
#include "effects/echo_cancelling/raw_capture.h"

#include "effects/common/channel_map.h"
#include "platform/base_processing_object.h"
#include "runtime/sample_converters.h"

namespace qel::aecnr {
namespace {

bool has_whole_10ms_blocks(uint32_t sample_rate) {
    // 44100 Hz passes with 441 frames in 10 ms; 11025 Hz does not, as it would need 110.25.
    return sample_rate >= 8000 && sample_rate <= AUDIO_MAX_FRAMERATE && sample_rate % 100 == 0;
}

}  // namespace

raw_capture::raw_capture(capture_block block, stream_format format) : block_(std::move(block)), format_(format) {
    const uint32_t shared_rate = block_.header().format.nSamplesPerSec;
    // Without resamplers, read() can only take a block whose format equals the stream's.
    if (shared_rate == format.sample_rate || !has_whole_10ms_blocks(shared_rate)) return;
    shared_format_ = {shared_rate, format.channels};
    const uint32_t raw_frames = shared_format_.frames_10ms();
    raw_interleaved_.resize(size_t{raw_frames} * format.channels);
    raw_planar_.resize(raw_interleaved_.size());
    resampled_plane_.resize(format.frames_10ms());
    for (size_t c = 0; c < format.channels; ++c) {
        // These spans point into raw_planar_, which has its final size by now and must not be
        // resized afterwards.
        raw_planes_.push_back(std::span(raw_planar_).subspan(c * raw_frames, raw_frames));
        raw_resamplers_.push_back(
            std::make_unique<block_resampler>(shared_rate, raw_frames, format.sample_rate, format.frames_10ms()));
    }
}

QEL_RT_CODE bool raw_capture::read(std::span<float> samples) {
    // One copy of the header serves all the checks below, so they judge the same values.
    const capture_efx_raw_block header = block_.header();
    const size_t shared_samples = size_t{header.frames} * header.format.nChannels;
    // A sample size of 0 counts as unstated and is taken as 32 bits.
    const bool other_sample_size = header.format.wBitsPerSample != 0 && header.format.wBitsPerSample != 32;
    if (other_sample_size || !block_.holds(shared_samples)) return false;
    if (format_of(header.format) == format_ && shared_samples == samples.size()) {
        block_.read(0, samples);
        return true;
    }

    const size_t block_samples = size_t{format_.frames_10ms()} * format_.channels;
    const size_t blocks = samples.size() / block_samples;
    // For a 48 kHz stereo stream fed from 16 kHz, a period of 1920 samples is two blocks of 960,
    // and the shared block must then hold exactly 2 * 320 = 640 samples.
    if (raw_resamplers_.empty() || format_of(header.format) != shared_format_ || samples.size() % block_samples != 0 ||
        shared_samples != blocks * raw_interleaved_.size()) {
        return false;
    }
    for (size_t i = 0; i < blocks; ++i) resample_10ms(i, samples.subspan(i * block_samples, block_samples));
    return true;
}

QEL_RT_CODE void raw_capture::resample_10ms(size_t index, std::span<float> samples) {
    block_.read(index * raw_interleaved_.size(), raw_interleaved_);
    deinterleave_32(raw_interleaved_, raw_planes_);
    for (uint32_t c = 0; c < format_.channels; ++c) {
        // All channels share the one output plane, so each must be copied into the interleaved
        // samples before the next is resampled.
        raw_resamplers_[c]->forward(raw_planes_[c], resampled_plane_);
        fill_channel(samples, format_.channels, c, resampled_plane_);
    }
}

}  // namespace qel::aecnr
