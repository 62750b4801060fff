// What happens to one period of the microphones. Made for the format that was set up; real-time thread only, but for
// making room, which the lock and the loaders do.
//
//   source (own input or raw capture) -> microphone chain -+-> block pipeline (worker, watchdog) -> output
//                                                          +-> noise stage ----------------------> output
#pragma once

#include <optional>
#include <vector>

#include "effects/echo_cancelling/block_pipeline.h"
#include "effects/echo_cancelling/gap_detector.h"
#include "effects/echo_cancelling/microphone_chain.h"
#include "effects/echo_cancelling/noise_stage.h"
#include "effects/echo_cancelling/raw_capture.h"

namespace qel::aecnr {

class capture_path {
public:
    capture_path(stream_format format, shared_parts& parts, const endpoint_access& endpoint);

    void reserve(uint32_t max_frames);
    void reserve_libraries(const qel_lib_registry& registry) { pipeline_.reserve_libraries(registry); }
    void load_channel_libraries(uint32_t period_frames);

    // The period's samples, in a buffer that the stages below work in.
    std::span<float> read_source(const period& audio);

    // Until the libraries are ready, and whenever the effect is not to run them. Returns the frames put into `output`.
    uint32_t process_unready(std::span<float> samples, std::span<float> output);
    void pass_over(uint32_t frames) { pipeline_.pass_over(frames); }

    // Once they are ready: chooses what runs in this period, and starts afresh if that is not what ran in the last.
    void decide(const period& audio);
    uint32_t feature_index() const { return applied_.feature_index; }
    bool library_uses_accelerator() const;
    uint32_t process(std::span<float> samples, const period& audio);

private:
    struct decision {
        uint32_t feature_index = 0;
        uint32_t processing_gate = 0;
        bool processing_bypassed = false;
        bool reference_started = false;

        bool operator==(const decision&) const = default;
    };

    qel_lib_registry* registry() const { return parts_.libraries[applied_.feature_index]; }
    decision current_decision() const;
    void change_configuration(const decision& next, uint64_t time_stamp);
    void change_model(uint32_t model_type);
    uint32_t process_bypassed(std::span<const float> samples, std::span<float> output);
    uint32_t copy(std::span<const float> samples, std::span<float> output) const;

    const stream_format format_;
    shared_parts& parts_;
    std::optional<raw_capture> raw_capture_;
    std::vector<float> work_;
    microphone_chain chain_;
    noise_stage noise_stage_;
    startup_mute startup_mute_;
    gap_detector gaps_;
    block_pipeline pipeline_;
    decision applied_;
    uint32_t model_type_applied_ = 0;
};

}  // namespace qel::aecnr
