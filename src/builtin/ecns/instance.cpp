#include "builtin/ecns/instance.h"

#include <algorithm>
#include <array>

namespace qel::ecns {

void ecns_instance::process(std::span<const int16_t> input, std::span<int16_t> output, uint32_t sample_rate) {
    follow_mute_flag();
    const framing* const framing = find_framing(sample_rate);
    if (!framing) {
        std::ranges::fill(output, 0);
        return;
    }
    detector_.process(input, sample_rate, params_);
    for (size_t start = 0; start < framing->block_length; start += framing->hop) {
        process_hop(input.subspan(start, framing->hop), output.subspan(start, framing->hop), *framing);
    }
}

void ecns_instance::follow_mute_flag() {
    if (params_.ltnr_mute_flag == 0 || params_.ltnr_mute_flag == 1) suppressor_.set_muted(params_.ltnr_mute_flag == 1);
}

// The output is written last, because the attenuation still needs the input.
void ecns_instance::process_hop(std::span<const int16_t> input, std::span<int16_t> output, const framing& framing) {
    std::array<int16_t, long_hop> samples;
    const std::span suppressed = std::span(samples).first(framing.hop);
    suppressor_.process(input, suppressed, params_.ltnr_floor);
    if (is_waiting_for_voice())
        ramp_.attenuate(input, suppressed, framing, suppressor_.frame_count(), params_.ltnr_floor);
    std::ranges::copy(suppressed, output.begin());
}

bool ecns_instance::is_waiting_for_voice() const {
    return !detector_.finished() && !detector_.voice_active() && !detector_.voice_settled();
}

}  // namespace qel::ecns
