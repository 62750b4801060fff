#include "builtin/ecns/startup_ramp.h"

#include <algorithm>
#include <cmath>

namespace qel::ecns {
namespace {

constexpr int most_stretches = 5;
constexpr size_t stretches_per_hop = 16;

int32_t peak_of(std::span<const int16_t> samples) {
    int32_t peak = 0;
    for (const int16_t sample : samples) peak = std::max(peak, std::abs(sample));
    return peak;
}

// Halves round away from zero. No gain exceeds 1, so nothing can clip.
int32_t scaled(int32_t sample, float gain) {
    const double product = static_cast<float>(sample) * gain;
    return static_cast<int32_t>(product + std::copysign(0.5, product));
}

}  // namespace

struct startup_ramp::hop_measures {
    float elapsed;  // Samples since the suppressor started.
    float divisor;  // The whole number by which the top of the ramp attenuates.
    int32_t input_peak;
    int32_t suppressed_peak;

    float gain_for(float span) const { return span >= elapsed ? elapsed / (divisor * span) : 1.0f; }

    // Scaling keeps the order of the magnitudes, so a gain can be tried on the peak alone.
    bool is_loud_with(float gain) const { return 2 * scaled(suppressed_peak, gain) > input_peak; }
};

void startup_ramp::attenuate(std::span<const int16_t> input, std::span<int16_t> suppressed, const framing& framing,
                             uint64_t frame_count, int32_t gain_floor_q15) {
    const hop_measures hop{static_cast<float>(framing.hop * frame_count), static_cast<float>(32768 / gain_floor_q15),
                           peak_of(input), peak_of(suppressed)};
    const float gain = choose_gain(hop, framing);
    for (int16_t& sample : suppressed) sample = static_cast<int16_t>(scaled(sample, gain));
}

float startup_ramp::choose_gain(const hop_measures& hop, const framing& framing) {
    const auto rate = static_cast<float>(framing.sample_rate);
    float gain = hop.gain_for(rate * framing.ramp_time_s);
    if (!hop.is_loud_with(1.0f)) return gain;
    if (const float elapsed_s = hop.elapsed / rate; elapsed_s >= framing.ramp_time_s) {
        ramp_time_stretched_s_ = elapsed_s;
        gain = hop.gain_for(rate * ramp_time_stretched_s_);
    }
    // Each pass tests the gain that it starts with, so one more stretch follows the first gain that is low enough.
    bool is_loud = hop.is_loud_with(gain);
    for (int stretch_count = 0; is_loud && stretch_count < most_stretches; ++stretch_count) {
        is_loud = hop.is_loud_with(gain);
        ramp_time_stretched_s_ += static_cast<float>(framing.hop / stretches_per_hop) / rate;
        gain = hop.gain_for(rate * ramp_time_stretched_s_);
    }
    return gain;
}

}  // namespace qel::ecns
