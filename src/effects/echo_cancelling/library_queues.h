// The rings and resamplers on either side of the main library: microphones go in at the device's rate and are taken as
// the library's blocks; its output is put back as blocks and comes out at the device's rate.
//
// The real-time thread feeds and drains, while the thread that runs the library takes and puts. One lock guards it all
// and is never held during a library call; the reference's lock is taken inside it.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "effects/echo_cancelling/library_blocks.h"
#include "effects/echo_cancelling/reference_input.h"
#include "runtime/timed_ring_buffer.h"

namespace qel::aecnr {

// How many periods may wait for a library that has fallen behind. A speech recogniser may be handed minutes of buffered
// audio and must lose none of it, however late its output then comes. A call must not lag: what a stalled library
// catches up all at once gives way, so that the delay returns to near what it is while the library keeps up.
enum class backlog : uint32_t { call = 20, speech = 60000 };

class library_queues {
public:
    library_queues(stream_format format, std::vector<uint32_t> mic_indices, backlog kept, reference_input& reference);

    // Make room for periods of that length, or for a library of blocks that long. The first restarts if the periods are
    // longer than any before, the second if a ring had to be replaced. Neither is for the real-time thread.
    void reserve(uint32_t max_frames);
    void reserve_blocks(uint32_t block_frames);

    // Drops what the library has not processed, the reference included, and ends the present generation: a block that
    // was taken in it is not put back. Output that is ready stays.
    void restart();
    uint32_t generation() const { return generation_; }

    // Queues interleaved frames for a library of that rate.
    void feed(std::span<const float> samples, uint64_t time_stamp, rate_key key);
    // Fills the front of `output` with as many frames as are ready, and returns their number.
    uint32_t drain(std::span<float> output);

    // One whole block always stays queued, which gives the reference time to arrive.
    uint32_t blocks_due(rate_key key, uint32_t block_frames) const;
    // False when the block has to wait, or its generation is over.
    template <class Sample>
    bool take_block(const library_blocks<Sample>& blocks, uint32_t generation);
    template <class Sample>
    void put_block(const library_blocks<Sample>& blocks, uint32_t generation);

    uint64_t oldest_time_stamp(rate_key key) const;

private:
    // One side of the library: the first or second microphone going in, and the left or right channel coming out.
    struct lane {
        explicit lane(stream_format format);

        src_pair resamplers;
        timed_ring_buffer mic_ring;  // Less than 10 ms stay here,
        ring_buffer<float> library_output_ring{ring_bits_for(max_frames_10ms + ring_block_samples)};  // and here.
        std::array<std::unique_ptr<timed_ring_buffer>, 2> library_input_rings;
        std::unique_ptr<ring_buffer<float>> output_ring;
    };

    void clear();
    bool fit_rings(uint32_t max_frames, uint32_t block_frames);
    void resample_mic_input(lane& side, rate_key key);
    void resample_library_output(lane& side, rate_key key, uint32_t block_frames);
    uint32_t output_limit(rate_key key, uint32_t block_frames) const;

    const stream_format format_;
    const std::vector<uint32_t> mic_indices_;
    const backlog backlog_;
    reference_input& reference_;

    mutable slim_mutex lock_;
    std::atomic<uint32_t> generation_{0};  // Changes only under the lock.
    uint32_t max_frames_ = 0;
    uint32_t max_block_frames_ = 768;  // Until a library with longer blocks is loaded.
    std::array<lane, 2> lanes_;
    std::vector<float> device_block_;
    std::array<float, max_frames_10ms> library_block_;
};

}  // namespace qel::aecnr
