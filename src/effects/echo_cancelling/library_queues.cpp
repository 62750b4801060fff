#include "effects/echo_cancelling/library_queues.h"

#include <algorithm>

#include "effects/common/channel_map.h"
#include "platform/base_processing_object.h"
#include "runtime/sample_converters.h"

namespace qel::aecnr {
namespace {

// Warming up queues three periods, and a worker that is late adds to them. Likewise two blocks are queued before one is
// taken, and the reference may hold up a third.
constexpr uint64_t periods_in_flight = 6, blocks_in_flight = 3;

// True when the ring was replaced.
template <class Ring>
bool grow(std::unique_ptr<Ring>& ring, uint64_t samples) {
    constexpr uint64_t largest_ring = INT32_MAX;
    if (ring && ring->capacity() > samples) return false;
    ring = std::make_unique<Ring>(ring_bits_for(static_cast<uint32_t>(std::min(samples, largest_ring))));
    return true;
}

void read_samples(timed_ring_buffer& ring, std::span<float> block) {
    ring.read(block);
}

void read_samples(timed_ring_buffer& ring, std::span<int16_t> block) {
    for (; !block.empty(); block = block.subspan(ring_block_samples)) ring.read_block(block, float_to_int16);
}

void write_samples(ring_buffer<float>& ring, std::span<float> piece) {
    ring.write(piece);
}

void write_samples(ring_buffer<float>& ring, std::span<int16_t> piece) {
    ring.write_block(piece, int16_to_float);
}

}  // namespace

library_queues::lane::lane(stream_format format)
    : resamplers(format.sample_rate, format.frames_10ms()), mic_ring(ring_bits_for(2 * format.frames_10ms())) {}

library_queues::library_queues(stream_format format, std::vector<uint32_t> mic_indices, backlog kept,
                               reference_input& reference)
    : format_(format),
      mic_indices_(std::move(mic_indices)),
      backlog_(kept),
      reference_(reference),
      lanes_{lane(format), lane(format)},
      device_block_(format.frames_10ms()) {
    reserve(format.frames_10ms());
}

void library_queues::reserve(uint32_t max_frames) {
    const std::lock_guard guard(lock_);
    if (max_frames <= max_frames_) return;
    fit_rings(max_frames, max_block_frames_);
    max_frames_ = max_frames;
    // Whether or not a ring was replaced by a larger one, microphones and reference start together.
    clear();
}

// Every library that may become current is known before the first period that it could run in, so that a switch to it
// finds the rings large enough.
void library_queues::reserve_blocks(uint32_t block_frames) {
    const std::lock_guard guard(lock_);
    if (block_frames <= max_block_frames_) return;
    const bool replaced = fit_rings(max_frames_, block_frames);
    max_block_frames_ = block_frames;
    // Samples that a new ring does not carry over would leave the reference out of step.
    if (replaced) clear();
}

// Allocates only when a ring is too small. True when one was replaced.
bool library_queues::fit_rings(uint32_t max_frames, uint32_t block_frames) {
    const uint64_t period_frames = format_.frames_10ms(), backlog = static_cast<uint32_t>(backlog_) * period_frames;
    const uint64_t in_periods = periods_in_flight * max_frames;
    const uint64_t in_blocks = blocks_in_flight * block_frames;
    bool replaced = false;
    for (size_t i = 0; i < lanes_.size(); ++i) {
        replaced |= grow(lanes_[i].output_ring,
                         std::max(backlog, in_periods + in_blocks * period_frames / frames_10ms(at_16k)));
        if (i >= mic_indices_.size()) continue;
        for (const rate_key key : rate_keys) {
            replaced |= grow(lanes_[i].library_input_rings[key],
                             std::max(backlog, in_periods * frames_10ms(key) / period_frames + in_blocks));
        }
    }
    return replaced;
}

void library_queues::restart() {
    const std::lock_guard guard(lock_);
    clear();
}

void library_queues::clear() {
    ++generation_;
    reference_.clear();
    for (lane& side : lanes_) {
        side.library_output_ring.reset();
        for (const auto& ring : side.library_input_rings) {
            if (ring) ring->reset();
        }
    }
}

QEL_RT_CODE void library_queues::feed(std::span<const float> samples, uint64_t time_stamp, rate_key key) {
    const std::lock_guard guard(lock_);
    while (!samples.empty()) {
        const auto plane =
            std::span(device_block_).first(std::min(device_block_.size(), samples.size() / format_.channels));
        for (size_t i = 0; i < mic_indices_.size(); ++i) {
            copy_channel(plane, samples, format_.channels, mic_indices_[i]);
            lanes_[i].mic_ring.write(plane, time_stamp);
            resample_mic_input(lanes_[i], key);
        }
        samples = samples.subspan(plane.size() * format_.channels);
    }
}

QEL_RT_CODE void library_queues::resample_mic_input(lane& side, rate_key key) {
    const uint64_t time_stamp = side.mic_ring.oldest_time_stamp();
    if (!side.mic_ring.read(device_block_)) return;
    timed_ring_buffer& ring = *side.library_input_rings[key];
    const std::span<const float> resampled = resampler_for(side.resamplers, key).forward(device_block_, library_block_);
    const size_t offered = ring.fill() + resampled.size();
    ring.write(resampled, time_stamp);
    // Behind a stalled library the ring drops its oldest samples, and their reference has to go with them.
    if (ring.fill() < offered && &side == &lanes_[0]) reference_.skip(offered - ring.fill(), 100 * frames_10ms(key));
}

QEL_RT_CODE uint32_t library_queues::drain(std::span<float> output) {
    const std::lock_guard guard(lock_);
    const uint32_t channels = format_.channels;
    const auto frames =
        static_cast<uint32_t>(std::min<size_t>(output.size() / channels, lanes_[0].output_ring->fill()));
    // Only a stereo stream gets the library's second channel.
    lanes_[0].output_ring->read_with(frames, [&](std::span<const float> piece, size_t done) {
        for (uint32_t c = 0; c < (channels == 2 ? 1 : channels); ++c)
            fill_channel(output.subspan(done * channels), channels, c, piece);
    });
    lanes_[1].output_ring->read_with(frames, [&](std::span<const float> piece, size_t done) {
        if (channels == 2) fill_channel(output.subspan(done * channels), channels, 1, piece);
    });
    return frames;
}

uint32_t library_queues::blocks_due(rate_key key, uint32_t block_frames) const {
    const std::lock_guard guard(lock_);
    return std::max(lanes_[0].library_input_rings[key]->fill() / block_frames, 1u) - 1;
}

template <class Sample>
bool library_queues::take_block(const library_blocks<Sample>& blocks, uint32_t generation) {
    const std::lock_guard guard(lock_);
    if (generation != generation_ || lanes_[0].library_input_rings[blocks.key]->fill() < blocks.frames) return false;
    if (!reference_.gather(blocks)) return false;
    // A microphone that the library does not take is dropped, and the last one is repeated for a library that takes
    // more.
    for (size_t i = 0; i < mic_indices_.size(); ++i) {
        timed_ring_buffer& ring = *lanes_[i].library_input_rings[blocks.key];
        if (i < blocks.input_channels) {
            read_samples(ring, blocks.inputs[i]);
        } else {
            ring.skip(blocks.frames);
        }
    }
    for (size_t i = mic_indices_.size(); i < blocks.input_channels; ++i)
        std::ranges::copy(blocks.inputs[i - 1], blocks.inputs[i].begin());
    return true;
}

template <class Sample>
void library_queues::put_block(const library_blocks<Sample>& blocks, uint32_t generation) {
    const std::lock_guard guard(lock_);
    if (generation != generation_) return;
    for (size_t i = 0; i < lanes_.size(); ++i) {
        const std::span<Sample> block = blocks.outputs[blocks.stereo_output ? i : 0];
        for (uint32_t start = 0; start < blocks.frames; start += ring_block_samples) {
            write_samples(lanes_[i].library_output_ring,
                          block.subspan(start, std::min(ring_block_samples, blocks.frames - start)));
            resample_library_output(lanes_[i], blocks.key, blocks.frames);
        }
    }
}

template bool library_queues::take_block(const library_blocks<int16_t>&, uint32_t);
template bool library_queues::take_block(const library_blocks<float>&, uint32_t);
template void library_queues::put_block(const library_blocks<int16_t>&, uint32_t);
template void library_queues::put_block(const library_blocks<float>&, uint32_t);

QEL_RT_CODE void library_queues::resample_library_output(lane& side, rate_key key, uint32_t block_frames) {
    const std::span<float> block = std::span(library_block_).first(frames_10ms(key));
    ring_buffer<float>& output = *side.output_ring;
    const uint32_t limit = output_limit(key, block_frames);
    while (side.library_output_ring.fill() >= block.size()) {
        side.library_output_ring.read(block);
        const std::span<const float> resampled = resampler_for(side.resamplers, key).backward(block, device_block_);
        // A library that catches up after a stall brings more than a steady pipeline holds; the oldest audio gives way.
        const uint32_t wanted = output.fill() + static_cast<uint32_t>(resampled.size());
        if (wanted > limit) output.skip(std::min(output.fill(), wanted - limit));
        output.write(resampled);
    }
}

// More than waits at the device's rate while the library keeps up: two periods or two of its blocks, whichever are
// longer, the period by which the worker's output comes later, and 10 ms to spare.
QEL_RT_CODE uint32_t library_queues::output_limit(rate_key key, uint32_t block_frames) const {
    const uint32_t capacity = lanes_[0].output_ring->capacity();
    if (backlog_ != backlog::call) return capacity;
    const uint64_t block = (uint64_t{block_frames} * format_.frames_10ms() + frames_10ms(key) - 1) / frames_10ms(key);
    const uint64_t steady = 2 * std::max<uint64_t>(max_frames_, block) + max_frames_ + format_.frames_10ms();
    return static_cast<uint32_t>(std::min<uint64_t>(capacity, steady));
}

uint64_t library_queues::oldest_time_stamp(rate_key key) const {
    const std::lock_guard guard(lock_);
    return lanes_[0].library_input_rings[key]->oldest_time_stamp();
}

}  // namespace qel::aecnr
