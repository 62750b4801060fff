#include "builtin/gain_control/gc_instance.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "builtin/denormal_guard.h"
#include "builtin/float_samples.h"
#include "builtin/vector_path.h"

namespace qel::gc {
namespace {

constexpr std::string_view gain_name = "gc_digital_gain_dB";
constexpr std::string_view enable_name = "pre_drc_enable";
constexpr std::string_view threshold_name = "pre_drc_thd_db";

// The low 16 bits of the whole part; 0 for a value beyond 32 bits.
uint16_t to_switch(float value) {
    return std::abs(value) < 0x1p31f ? static_cast<uint16_t>(static_cast<int32_t>(value)) : 0;
}

}  // namespace

bool gc_instance::set(std::string_view name, float value) {
    if (name == gain_name) {
        digital_gain_db_ = value;
        digital_gain_ = static_cast<float>(std::pow(10.0, double{value / 20}));
    } else if (name == enable_name) {
        drc_.enable = to_switch(value);
    } else if (name == threshold_name) {
        drc_.threshold_db = value;
    } else {
        return false;
    }
    return true;
}

std::optional<float> gc_instance::get(std::string_view name) const {
    if (name == gain_name) return digital_gain_db_;
    if (name == enable_name) return drc_.enable;
    if (name == threshold_name) return drc_.threshold_db;
    return std::nullopt;
}

void gc_instance::process(size_t channel, uint32_t rate_hz, std::span<const int16_t> input, std::span<int16_t> output) {
    const denormal_guard guard;
    channels_[channel].set_sample_rate(rate_hz);
    for (size_t start = 0; start < input.size(); start += compressor::longest_chunk) {
        const size_t length = std::min(compressor::longest_chunk, input.size() - start);
        process_chunk(channels_[channel], input.subspan(start, length), output.subspan(start, length));
    }
    channels_[channel].recover_from_overflow();
}

// The gain comes first, so that the compressor sees it; nothing saturates until the end.
void gc_instance::process_chunk(compressor& channel, std::span<const int16_t> input, std::span<int16_t> output) const {
    run_vectorised([&] {
        std::array<float, compressor::longest_chunk> scratch;
        const std::span samples(scratch.data(), input.size());
        std::ranges::transform(input, samples.begin(), [this](int16_t x) { return x * digital_gain_ / full_scale; });
        channel.drc_process(drc_, samples);
        std::ranges::transform(samples, output.begin(), [](float x) { return to_sample(x); });
    });
}

}  // namespace qel::gc
