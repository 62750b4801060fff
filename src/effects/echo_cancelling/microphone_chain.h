// The equalisers and gain controls ahead of the main library. One set of equalisers serves while that library runs;
// another, and the gain controls, while it is bypassed. Real-time thread only.
#pragma once

#include <span>
#include <vector>

#include "effects/common/channel_chain.h"
#include "effects/echo_cancelling/diagnostics.h"
#include "effects/echo_cancelling/settings.h"

namespace qel::aecnr {

class microphone_chain {
public:
    microphone_chain(stream_format format, const settings& tuning, endpoint_volume& volume);

    // A stage whose libraries do not all load is left out.
    void load_gain_controls() { chain_.load_gain_controls(); }
    void load_equalizers(const endpoint_access& endpoint);

    // Forgets what is waiting for a whole block, and routes the equalisers for a feature.
    void restart(uint32_t feature_index);

    // Works in place, and returns the samples that came out.
    std::span<float> run_chain_stage(bool bypassed, std::span<float> samples, recorders* dumps);

private:
    bool load_mic_equalizers(const endpoint_access& endpoint);
    bool load_speech_equalizers(const endpoint_access& endpoint);

    const stream_format format_;
    const settings& settings_;
    const std::vector<uint32_t> mic_indices_;
    const bool eq_wanted_;
    channel_chain chain_;
    equaliser_set eq_instances_;
    equaliser_set eq_alt_instances_;
    bool eq_ready_ = false;
};

}  // namespace qel::aecnr
