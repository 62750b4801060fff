#include "effects/common/channel_map.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/base_processing_object.h"
#include "runtime/log.h"
#include "runtime/sample_converters.h"

namespace qel {
namespace {

void move_samples(std::span<float> to, std::span<const float> from) {
    constexpr std::less<const float*> before;
    if (to.data() == from.data()) return;
    if (before(&to.back(), &from.front()) || before(&from.back(), &to.front())) return copy_samples(to, from);
    std::memmove(to.data(), from.data(), from.size_bytes());
}

}  // namespace

QEL_RT_CODE void apply_channel_map(std::span<float> out, std::span<const float> in, uint32_t channels,
                                   std::span<const uint8_t> map, std::span<const float> gains) {
    if (in.empty()) return;
    const bool moves = map.size() >= channels && !std::ranges::is_sorted(map);
    const bool scales = gains.size() >= channels && std::ranges::any_of(gains, [](float gain) { return gain != 1.0f; });
    if (!moves && !scales) return move_samples(out.first(in.size()), in);
    for (uint32_t from = 0; from < channels; ++from) {
        const uint32_t to = moves ? map[from] : from;
        const float gain = scales ? gains[to] : 1.0f;
        for (size_t frame = 0; frame < in.size(); frame += channels) out[frame + to] = in[frame + from] * gain;
    }
}

std::vector<uint8_t> parse_mic_reorder(uint32_t setting, uint32_t channels) {
    std::vector<uint8_t> map;
    for (uint32_t channel = 0; channel < channels; ++channel) {
        const auto index = static_cast<uint8_t>(setting >> 8 * (channel % 4));
        if (index >= channels || std::ranges::count(map, index) > 0) {
            qel_log(log_level::warn, "invalid microphone reorder setting");
            return {};
        }
        map.push_back(index);
    }
    return map;
}

}  // namespace qel
