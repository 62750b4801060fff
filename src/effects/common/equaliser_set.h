// An equaliser for each channel, and perhaps spares that can stand in for some. Real-time thread only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "host/signal_processing_eq.h"

namespace qel {

class equaliser_set {
public:
    struct library {
        const wchar_t* file_name;
        uint16_t sample_rate;
        uint16_t frame_length;
    };

    static constexpr library at_48k{L"qel_eq.dll", 48000, 480};
    static constexpr library at_16k{L"qel_eq_s.dll", 16000, 160};

    // Tunes each channel from its section of an equaliser file. False, and no further tries, once one does not load.
    bool load(const library& from, const Json::Value& tree, uint32_t channels);
    bool add_spare(const library& from, const Json::Value& section);

    // Hands the spares, the last one first, to these channels, and every other channel its own equaliser.
    void use_spares_for(std::span<const uint32_t> channels);

    qel_signal_processing_eq& operator[](size_t channel) const { return *by_channel_[channel]; }

private:
    bool add(const library& from, size_t channel, const Json::Value& section);

    std::vector<std::unique_ptr<qel_signal_processing_eq>> instances_;
    std::vector<qel_signal_processing_eq*> by_channel_;
};

}  // namespace qel
