// One gain control: its parameters, and a compressor for each channel. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "builtin/gain_control/compressor.h"

namespace qel::gc {

class gc_instance {
public:
    explicit gc_instance(size_t channel_count) : channels_(channel_count) {}

    size_t channel_count() const { return channels_.size(); }

    // Both fail for a name that is not a parameter's.
    bool set(std::string_view name, float value);
    std::optional<float> get(std::string_view name) const;

    // The input and the output are equally long, and may be the same block.
    void process(size_t channel, uint32_t rate_hz, std::span<const int16_t> input, std::span<int16_t> output);

private:
    void process_chunk(compressor& channel, std::span<const int16_t> input, std::span<int16_t> output) const;

    float digital_gain_db_ = 0;
    float digital_gain_ = 1;
    drc_params drc_;
    std::vector<compressor> channels_;
};

}  // namespace qel::gc
