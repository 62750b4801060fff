// Which 16 kHz speech library an endpoint runs, and with which gains. Written by Initialize, read by any thread.
#pragma once

#include <atomic>

#include "effects/common/tuning_store.h"
#include "host/signal_processing_intf.h"

namespace qel {

class speech_library {
public:
    // Each effect has its own keys for the gains.
    struct gain_keys {
        PROPERTYKEY near_end, input, output, volume;
    };

    struct choice {
        lib_feature feature;
        qel_lib_desc desc;
    };

    void read_variant(const tuning_store& store) { take(library_variant_, store.number(library_variant_key)); }
    void read_selector_and_gains(const tuning_store& store, const gain_keys& keys);

    uint32_t variant() const { return library_variant_; }
    choice choose() const;
    void send_gains(qel_signal_processing_intf& library) const;

private:
    bool takes_volume_gain() const;

    std::atomic<uint32_t> library_variant_{0};
    std::atomic<uint32_t> library_selector_{0};
    std::atomic<float> near_end_input_gain_{0.0f};
    std::atomic<float> input_gain_{0.0f};
    std::atomic<float> output_gain_{0.0f};
    std::atomic<float> volume_gain_{0.0f};
};

// Speech libraries, and all other 16 kHz variants, take blocks of 16 ms.
constexpr uint32_t speech_rate = 16000;
constexpr uint32_t speech_block_frames = 256;

}  // namespace qel
