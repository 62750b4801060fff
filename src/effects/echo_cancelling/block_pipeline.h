// The road through the main library: queues the microphones, has the library run, and delivers what it has finished.
// In speech mode the library runs inline; otherwise on a worker thread. The real-time thread calls every method but
// the two that make room, which come before the periods that need it.
#pragma once

#include <atomic>
#include <optional>
#include <span>

#include "effects/echo_cancelling/block_runner.h"
#include "effects/echo_cancelling/shared_parts.h"

namespace qel::aecnr {

// Writes the voice-activity status that says there is none. A store may persist what it is given, and block, so the
// real-time thread leaves this to the work queue.
constexpr uint32_t clear_voice_activity_command = 24;
constexpr int32_t no_voice_activity_status = -1;

class block_pipeline {
public:
    block_pipeline(stream_format format, shared_parts& parts);
    ~block_pipeline();

    void reserve(uint32_t max_frames) { queues_.reserve(max_frames); }
    // For the blocks of every library in the registry, any of which may become current without a restart.
    void reserve_libraries(const qel_lib_registry& registry);

    // Starts afresh with empty queues, for another feature or library.
    void restart(uint32_t feature_index);
    // After a gap in the input, when the reference no longer lines up with the microphones.
    void resynchronise();
    // Tells of microphone frames that will not be queued although their reference may be.
    void pass_over(uint32_t frames) { frames_passed_over_ += frames; }

    // Returns the frames put into `output`.
    uint32_t process(qel_lib_registry& registry, uint32_t feature_index, std::span<const float> input,
                     uint64_t time_stamp, std::span<float> output);

    // True once after the watchdog has changed to the 16 kHz library.
    bool take_watchdog_switch() { return std::exchange(watchdog_switched_, false); }

private:
    void drop_passed_over_reference(uint64_t period_frames);
    void start_library(const library_job& job);
    void run_on_worker(const library_job& job);
    void follow_gain(const qel_lib_registry& registry, const qel_signal_processing_intf& library) const;
    void publish_voice_activity(qel_signal_processing_intf& library);

    const stream_format format_;
    shared_parts& parts_;
    library_queues queues_;
    watchdog watchdog_;
    block_runner runner_;
    std::atomic<int32_t> vad_status_{-1};  // Also written by the worker.
    uint32_t warmup_count_ = 0;
    uint64_t frames_passed_over_ = 0;
    bool watchdog_switched_ = false;
    std::optional<worker_thread> worker_;  // Last, so that it has ended before anything it uses goes.
};

}  // namespace qel::aecnr
