#include "builtin/gain_control/compressor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "builtin/gain_control/decibels.h"
#include "builtin/vector_path.h"

namespace qel::gc {
namespace {

constexpr float ratio = 6;
constexpr float knee_width_db = 4;
constexpr float attack_time_s = 0.0001f;
constexpr float release_time_s = 0.1f;

// The pole with which a step is followed from 10 % to 90 % in the given time.
float smoothing_coeff(uint32_t rate_hz, float time_s) {
    if (rate_hz == 0) return 0;
    return static_cast<float>(std::exp(-std::log(9.0) / (rate_hz * time_s)));
}

// Unity below the knee, the ratio above it, and a parabola that joins the two.
float static_gain_db(float level_db, float threshold_db) {
    const float knee_start_db = threshold_db - knee_width_db / 2;
    const float knee_end_db = threshold_db + knee_width_db / 2;
    const float into_knee_db = std::max(level_db - knee_start_db, 0.0f);
    const float bent_db = level_db + (1 / ratio - 1) * (into_knee_db * into_knee_db) / (2 * knee_width_db);
    const float compressed_db = threshold_db + (level_db - threshold_db) / ratio;
    return (level_db > knee_end_db ? compressed_db : bent_db) - level_db;
}

}  // namespace

void compressor::set_sample_rate(uint32_t rate_hz) {
    if (rate_hz == rate_hz_) return;
    rate_hz_ = rate_hz;
    attack_coeff_ = smoothing_coeff(rate_hz, attack_time_s);
    release_coeff_ = smoothing_coeff(rate_hz, release_time_s);
}

// Only the smoothing depends on the sample before, so the work on either side of it has vectorised loops of its own.
void compressor::drc_process(const drc_params& params, std::span<float> samples) {
    if (params.enable != 1) return;
    run_vectorised([this, samples, threshold_db = params.threshold_db] {
        std::array<float, longest_chunk> scratch;
        const std::span gains_db(scratch.data(), samples.size());
        for (size_t n = 0; n < samples.size(); ++n)
            gains_db[n] = static_gain_db(linear_to_db(samples[n]), threshold_db);
        smooth(gains_db);
        for (size_t n = 0; n < samples.size(); ++n) samples[n] *= db_to_linear(gains_db[n]);
    });
}

void compressor::recover_from_overflow() {
    if (!std::isfinite(gain_db_)) gain_db_ = 0;
}

// The gain falls by the attack and rises by the release. The attack is the faster, so whichever applies gives the
// lower result, and no branch has to be guessed.
void compressor::smooth(std::span<float> gains_db) {
    for (float& target_db : gains_db) {
        const auto approach = [&](float coeff) { return (1 - coeff) * target_db + coeff * gain_db_; };
        gain_db_ = std::min(approach(attack_coeff_), approach(release_coeff_));
        target_db = gain_db_;
    }
}

}  // namespace qel::gc
