// Holds the reference, at both library rates, until a library takes it. Written by a real-time thread, read by
// whichever thread runs the library; one lock guards everything, and is never held during a library call.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "effects/echo_cancelling/diagnostics.h"
#include "effects/echo_cancelling/library_blocks.h"
#include "platform/media_type.h"
#include "runtime/timed_ring_buffer.h"

namespace qel::aecnr {

class reference_input {
public:
    explicit reference_input(diagnostics& listener) : diagnostics_(listener) {}

    // Prepares for a stream of any supported rate, of which the first two channels count. This allocates.
    void connect(stream_format format);

    void mark_started() { reference_started_ = true; }
    bool started() const { return reference_started_; }

    // Takes any number of interleaved frames; none before a stream is connected.
    void accept(std::span<const float> samples, uint64_t time_stamp);
    // For a buffer that is flagged as silent, and may hold anything: its frames still take their time.
    void accept_silence(size_t frames, uint32_t channels, uint64_t time_stamp);

    // Fills the library's reference blocks, or returns false to wait. A block that has only partly arrived is waited
    // for once, then padded with silence: a stalled render stream must never stall the microphone.
    template <class Sample>
    bool gather(const library_blocks<Sample>& blocks);

    // Drops all that the libraries have not taken yet, or as much as lasts that long.
    void clear();
    void skip(uint64_t frames, uint32_t sample_rate);

    // How much has arrived since the last call, in blocks of 10 ms.
    uint32_t take_arrived_blocks() { return arrived_blocks_.exchange(0); }

    // For the log: the frames that wait for a whole 10 ms.
    uint32_t partial_frames() const;
    // For the timing list: 0 when there is none, or when the ring is overflowing.
    uint64_t oldest_time_stamp(rate_key key) const;

private:
    static constexpr uint32_t ring_bits = ring_bits_for(48000);

    struct channel {
        explicit channel(stream_format format)
            : block(format.frames_10ms()), resamplers(format.sample_rate, format.frames_10ms()) {}

        void resample(uint64_t time_stamp);

        std::vector<float> block;
        src_pair resamplers;
        std::array<timed_ring_buffer, 2> library_rings{timed_ring_buffer(ring_bits), timed_ring_buffer(ring_bits)};
    };

    template <class Sample>
    void read_piece(const library_blocks<Sample>& blocks, size_t start, size_t count);

    diagnostics& diagnostics_;
    std::atomic<bool> reference_started_{false};
    std::atomic<uint32_t> arrived_blocks_{0};

    mutable slim_mutex reference_lock_;
    stream_format format_;
    std::vector<std::unique_ptr<channel>> channels_;
    uint32_t block_fill_ = 0;
    uint64_t block_time_stamp_ = 0;
    bool reference_waiting_ = false;
};

}  // namespace qel::aecnr
