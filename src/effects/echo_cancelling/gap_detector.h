// Notices from the time stamps that the engine has lost input. Real-time thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "runtime/log.h"

namespace qel::aecnr {

class gap_detector {
public:
    explicit gap_detector(uint32_t sample_rate) : sample_rate_(sample_rate) {}

    void expect_periods_of(uint32_t frames) {
        frame_lost_threshold_ = threshold_for(frames);
        qel_log(log_level::dbg, "frame_lost_th:%llu", frame_lost_threshold_);
    }

    void restart(uint64_t time_stamp) { last_input_qpc_ = time_stamp; }

    // Logs a gap. The step after a period that was longer than expected is none, and so is a step to or from a period
    // that carries no time stamp.
    bool finds_gap(uint64_t time_stamp, uint32_t frames, uint32_t reference_frames) {
        const uint64_t last_time_stamp = std::exchange(last_input_qpc_, time_stamp);
        const uint32_t longer_period = std::max(frames, std::exchange(last_frames_, frames));
        if (time_stamp == 0 || last_time_stamp == 0) return false;
        const uint64_t gap = time_stamp - last_time_stamp;
        if (gap <= std::max(frame_lost_threshold_, threshold_for(longer_period))) return false;
        accumulated_lost_time_ += gap;
        qel_log(log_level::warn, "input frame lose, time interval:%llu, acc_lost_time:%llu, ref_buf_size:%u", gap,
                accumulated_lost_time_, reference_frames);
        return true;
    }

private:
    // One and a half periods. Like all times here, in units of 100 ns.
    uint64_t threshold_for(uint32_t frames) const {
        const float period_ms = static_cast<float>(frames) / static_cast<float>(sample_rate_) * 1000.0f;
        return static_cast<uint64_t>((period_ms * 0.5f + period_ms) * 10000.0f);
    }

    const uint32_t sample_rate_;
    uint64_t frame_lost_threshold_ = 0;
    uint64_t last_input_qpc_ = 0;
    uint64_t accumulated_lost_time_ = 0;
    uint32_t last_frames_ = 0;
};

}  // namespace qel::aecnr
