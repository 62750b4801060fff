// One period of audio, and small tools for the real-time thread that works on it. Nothing here allocates or locks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/apo_interfaces.h"

namespace qel {

struct period {
    const APO_CONNECTION_PROPERTY& source;
    APO_CONNECTION_PROPERTY* sink;  // Null without an output connection.
    std::span<float> input;         // Interleaved.
    std::span<float> output;        // As long as the input, or empty without a sink.
    uint32_t frames;
    uint32_t channels;

    bool silent() const { return source.u32BufferFlags == BUFFER_SILENT; }
    bool has_audio() const { return source.u32BufferFlags == BUFFER_VALID || silent(); }
    bool has_own_output() const { return sink && sink->pBuffer != source.pBuffer; }
};

// Answers true every so many periods.
class period_counter {
public:
    explicit period_counter(uint32_t interval) : interval_(interval) {}

    bool tick() {
        count_ = (count_ + 1) % interval_;
        return count_ == 0;
    }

private:
    const uint32_t interval_;
    uint32_t count_ = 0;
};

constexpr uint32_t periods_between_dump_flushes = 10;
constexpr uint32_t periods_between_status_lines = 200;

// Hides the click with which some microphones start.
class startup_mute {
public:
    startup_mute() = default;
    startup_mute(uint32_t sample_rate, uint32_t duration_ms)
        : frames_left_((uint64_t{sample_rate} * duration_ms + 999) / 1000) {}

    bool active() const { return frames_left_ > 0; }

    void apply(std::span<float> samples, uint32_t channels) {
        const size_t frames = std::min(frames_left_, samples.size() / channels);
        std::ranges::fill(samples.first(frames * channels), 0.0f);
        frames_left_ -= frames;
    }

private:
    size_t frames_left_ = 0;
};

}  // namespace qel
