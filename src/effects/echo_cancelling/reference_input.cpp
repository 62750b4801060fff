/*
 * Collects the reference signal into blocks of 10 ms, resamples each whole block to every library
 * rate, and keeps the results in one ring per rate and channel. The libraries' side gathers its
 * blocks from the ring of its own rate, padding with silence what has not arrived. One lock covers
 * the partial block, the rings and the waiting flag, so feeding, gathering, clearing and
 * reconnecting may come from different threads.
 */
#include "effects/echo_cancelling/reference_input.h"

#include <algorithm>

#include "effects/common/channel_map.h"
#include "platform/base_processing_object.h"
#include "runtime/sample_converters.h"

namespace qel::aecnr {
namespace {

void store(std::span<int16_t> block, std::span<const float> samples) {
    float_to_int16_scaled{uplink_reference_scale}(block, samples);
}

void store(std::span<float> block, std::span<const float> samples) {
    std::ranges::copy(samples, block.begin());
}

}  // namespace

void reference_input::connect(stream_format format) {
    // No more than two channels are kept. A six-channel reference uses its first two, while
    // format_ still says six, which is the stride for reading the samples.
    std::vector<std::unique_ptr<channel>> channels(std::min(format.channels, 2u));
    std::ranges::generate(channels, [format] { return std::make_unique<channel>(format); });
    // The new channels are allocated before the lock is taken, and the old ones, swapped into the
    // local vector, are freed after it is released, so accept() does not wait for either.
    const std::lock_guard guard(reference_lock_);
    channels_.swap(channels);
    format_ = format;
    block_fill_ = 0;
}

QEL_RT_CODE void reference_input::accept(std::span<const float> samples, uint64_t time_stamp) {
    const std::lock_guard guard(reference_lock_);
    diagnostics_.record_reference(samples);
    // A format of zero channels leaves channels_ empty, which ends the loop here before the
    // division below. Samples short of a whole frame at the end are dropped.
    while (!channels_.empty() && samples.size() >= format_.channels) {
        if (block_fill_ == 0) block_time_stamp_ = time_stamp;
        // With blocks of 480 frames and 300 already waiting, 512 new frames are taken as 180,
        // which complete the block, and then 332, which start the next. That next block gets the
        // same time stamp, as the stamp is not advanced within a call.
        const size_t count = std::min<size_t>(samples.size() / format_.channels, format_.frames_10ms() - block_fill_);
        for (uint32_t c = 0; c < channels_.size(); ++c) {
            copy_channel(std::span(channels_[c]->block).subspan(block_fill_, count), samples, format_.channels, c);
        }
        samples = samples.subspan(count * format_.channels);
        // A full block wraps to 0, so 0 here means that the block is ready to be resampled.
        block_fill_ = (block_fill_ + count) % format_.frames_10ms();
        if (block_fill_ != 0) continue;
        for (const auto& side : channels_) side->resample(block_time_stamp_);
        ++arrived_blocks_;
    }
}

QEL_RT_CODE void reference_input::accept_silence(size_t frames, uint32_t channels, uint64_t time_stamp) {
    static constexpr std::array<float, 2 * max_frames_10ms> zeros{};
    // Whole frames at a time, so that none is cut in two.
    const size_t frames_at_once = channels == 0 ? 0 : zeros.size() / channels;
    // No channels, or more than the zeros can hold one frame of, would leave the loop below
    // without progress.
    if (frames_at_once == 0) return;
    for (size_t done = 0; done < frames; done += frames_at_once) {
        accept(std::span(zeros).first(std::min(frames_at_once, frames - done) * channels), time_stamp);
    }
}

QEL_RT_CODE void reference_input::channel::resample(uint64_t time_stamp) {
    // Every rate's ring is written for each block, whichever library is running, so that a switch
    // to another rate finds the same stretch of reference there.
    std::array<float, max_frames_10ms> room;
    for (const rate_key key : rate_keys)
        library_rings[key].write(resampler_for(resamplers, key).forward(block, room), time_stamp);
}

template <class Sample>
bool reference_input::gather(const library_blocks<Sample>& blocks) {
    for (const std::span<Sample> block : blocks.references) std::ranges::fill(block, Sample{});
    const std::lock_guard guard(reference_lock_);
    // The first channel's fill stands for both, since the channels are always written, read,
    // skipped and cleared together.
    const uint32_t present =
        channels_.empty() ? 0 : std::min(channels_[0]->library_rings[blocks.key].fill(), blocks.frames);
    // A partly arrived block is put off once. With 100 of 160 frames present the first call
    // returns false and reads nothing; if the next still finds too few, it goes ahead and the
    // missing end stays zero. An empty ring does not wait at all and gives silence at once.
    reference_waiting_ = present > 0 && present < blocks.frames && !reference_waiting_;
    if (reference_waiting_) return false;
    for (uint32_t start = 0; start < present; start += ring_block_samples) {
        read_piece(blocks, start, std::min(ring_block_samples, present - start));
    }
    return true;
}

template bool reference_input::gather(const library_blocks<int16_t>&);
template bool reference_input::gather(const library_blocks<float>&);

// A mono reference serves both of a library's channels; a stereo one is averaged for a library that has one.
template <class Sample>
void reference_input::read_piece(const library_blocks<Sample>& blocks, size_t start, size_t count) {
    std::array<std::array<float, ring_block_samples>, 2> scratch;
    // The index is capped at the last channel, so for a mono reference side(1) is side(0) again.
    const auto side = [&](size_t c) { return std::span(scratch[std::min(c, channels_.size() - 1)]).first(count); };
    for (size_t c = 0; c < channels_.size(); ++c) channels_[c]->library_rings[blocks.key].read(side(c));
    if (blocks.reference_channels == 1 && channels_.size() == 2) {
        // The average overwrites the left side, which is the one stored below: 0.4 and 0.2 become
        // 0.3.
        std::ranges::transform(side(0), side(1), side(0).begin(),
                               [](float left, float right) { return (left + right) * 0.5f; });
    }
    for (size_t c = 0; c < blocks.reference_channels; ++c) store(blocks.references[c].subspan(start, count), side(c));
}

// The block still being filled is kept, so partial_frames() stays valid across a clear.
void reference_input::clear() {
    const std::lock_guard guard(reference_lock_);
    for (const auto& side : channels_) {
        for (timed_ring_buffer& ring : side->library_rings) ring.reset();
    }
    reference_waiting_ = false;
}

void reference_input::skip(uint64_t frames, uint32_t sample_rate) {
    const std::lock_guard guard(reference_lock_);
    for (const auto& side : channels_) {
        for (const rate_key key : rate_keys) {
            timed_ring_buffer& ring = side->library_rings[key];
            // Scales the count to the ring's rate: 480 frames at 48 kHz are 480 * 160 * 100 /
            // 48000 = 160 in a 16 kHz ring. Multiplying first keeps the precision, the result
            // rounds down, and no more is skipped than the ring holds. The rate must not be zero.
            ring.skip(std::min<uint64_t>(ring.fill(), frames * frames_10ms(key) * 100 / sample_rate));
        }
    }
}

uint32_t reference_input::partial_frames() const {
    const std::lock_guard guard(reference_lock_);
    return block_fill_;
}

uint64_t reference_input::oldest_time_stamp(rate_key key) const {
    const std::lock_guard guard(reference_lock_);
    if (channels_.empty()) return 0;
    const timed_ring_buffer& ring = channels_[0]->library_rings[key];
    // Zero stands for no time stamp, and is also the answer while the ring is completely full.
    return ring.free_space() > 0 ? ring.oldest_time_stamp() : 0;
}

}  // namespace qel::aecnr
