// The sample blocks of a library, seen alike for both of its interfaces.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "host/signal_processing.h"
#include "host/signal_processing_v2.h"
#include "host/src_pair.h"

namespace qel::aecnr {

// A library that does not run at 16 kHz is fed at 48 kHz. The values index whatever exists once for each rate.
enum rate_key : size_t { at_16k, at_48k };
constexpr rate_key rate_keys[] = {at_16k, at_48k};
constexpr uint32_t max_frames_10ms = 480;

inline rate_key rate_key_of(const qel_signal_processing_intf& library) {
    return library.sample_rate() == 16000 ? at_16k : at_48k;
}

constexpr uint32_t frames_10ms(rate_key key) {
    return key == at_16k ? 160 : max_frames_10ms;
}

inline block_resampler& resampler_for(src_pair& pair, rate_key key) {
    return key == at_16k ? pair.to_16k : pair.to_48k;
}

template <class Sample>
struct library_blocks {
    rate_key key;
    uint32_t frames;
    uint32_t input_channels;
    uint32_t reference_channels;
    bool stereo_output;
    std::array<std::span<Sample>, 3> inputs;
    std::array<std::span<Sample>, 2> references;  // May be empty when there are no reference channels.
    std::array<std::span<Sample>, 2> outputs;
};

template <class Sample, class Library>
library_blocks<Sample> blocks_with_outputs(Library& library, std::array<std::span<Sample>, 2> outputs) {
    return {.key = rate_key_of(library),
            .frames = library.frame_length(),
            .input_channels = library.get_input_channels(),
            .reference_channels = library.get_reference_channels(),
            .stereo_output = library.get_output_channels() == 2,
            .inputs = {library.input(0), library.input(1), library.input(2)},
            .references = {library.reference(0), library.reference(1)},
            .outputs = outputs};
}

// Calls `visit` with a loaded library's blocks: of int16_t for interface 1, of float for interface 2.
template <class Visitor>
auto visit_blocks(qel_signal_processing_intf& library, Visitor visit) {
    if (library.kind() == wrapper_kind::interface_1) {
        auto& wrapper = static_cast<qel_signal_processing&>(library);
        return visit(blocks_with_outputs<int16_t>(wrapper, {wrapper.output(), {}}));
    }
    auto& wrapper = static_cast<qel_signal_processing_v2&>(library);
    return visit(blocks_with_outputs<float>(wrapper, {wrapper.output(0), wrapper.output(1)}));
}

}  // namespace qel::aecnr
