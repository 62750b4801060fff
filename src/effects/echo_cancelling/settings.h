// What the endpoint's properties tell the echo-cancelling effect. Initialize reads them all; some then follow
// notifications or polls. Every value is atomic, so any thread may read while another writes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "effects/common/gain_settings.h"
#include "effects/common/speech_library.h"
#include "effects/common/tuning_store.h"
#include "params/processing_modes.h"

namespace qel::aecnr {

constexpr PROPERTYKEY dump_request_key = key_a(9972);
constexpr PROPERTYKEY startup_mute_ms_key = key_b(29);
constexpr PROPERTYKEY vad_status_key = key_b(38);
constexpr PROPERTYKEY lib48_select_key = key_b(59);

// What this edition offers: speech mode, processing by level alone, the nine optional features, the other modes.
constexpr std::array<bool, 12> feature_available{1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1};
constexpr size_t speech_mode_feature = 0, level_alone_feature = 1, other_modes_feature = 11;

// A feature index names the slot whose libraries run.
constexpr uint32_t uplink_slot = 0, second_chain_slot = 9, talk_analysis_slot = 14, aec_nr_48k_slot = 15;

// The features whose libraries form beams from several microphones, and report voice activity.
constexpr bool forms_beams(uint32_t feature_index) {
    return feature_index == 1 || feature_index == 3;
}

// Divides the reference before it is converted to 16 bits. One value serves every instance in the process.
inline std::atomic<float> uplink_reference_scale{1.0f};

class settings {
public:
    // A switch is on when it is not 0.
    using word = std::atomic<uint32_t>;

    void set_mode(const GUID& mode);
    void read_all(const endpoint_access& endpoint);
    void apply_property_change(const PROPERTYKEY& key, property_value value);
    void poll_effect_properties(const tuning_store& store);

    bool speech_mode() const { return mode_index == processing_mode::speech; }
    bool processing_allowed() const {
        return !speech_mode() || (processing_enabled && feature_available[speech_mode_feature]);
    }
    bool speech_path() const { return speech_mode() && processing_allowed(); }
    uint32_t feature_index() const;

    // The library variants to load, without the accelerator's unless that is allowed; or no_lib_feature.
    uint32_t uplink_flags() const { return allowed_flags(uplink_lib_flags_); }
    uint32_t second_chain_flags() const { return allowed_flags(second_chain_lib_flags_); }

    // The channels of a stream that go to the library: one, or two when processing is enabled.
    std::vector<uint32_t> mic_indices(uint32_t channels) const;

    std::atomic<processing_mode> mode_index{processing_mode::default_mode};
    std::atomic<bool> mode_supported{true};

    word processing_enabled{0};
    word processing_on{0};
    word level{0};
    word level_applied{0};
    word ecns_enabled{0};
    word clear_extra_channels{0};
    word reference_stream_mode{0};
    std::array<word, 6> ecns_settings{8192, 50, 7, 1500, 30, 3};
    gain_settings gain;
    speech_library speech;

    word model_type{0};
    word lib48_flags{0};
    word lib48_select{0};
    word gna_probe_enabled{1};
    word worker_affinity{0};
    word watchdog_count{3};
    word watchdog_threshold_ms{15};

    word dump_enabled{0};
    word profiling_enabled{0};
    word dump_request{0};

private:
    struct row;

    auto table();
    void read_row(const row& entry, const endpoint_access& endpoint) const;
    bool switch_on(size_t index) const;
    uint32_t allowed_flags(uint32_t flags) const;

    std::array<word, 10> feature_switches_{};  // As asked for; switch 0 has no key.
    std::array<word, 2> mic_index_{};
    std::array<word, 2> speech_mic_index_{};
    word uplink_lib_flags_{0};
    word second_chain_lib_flags_{no_lib_feature};
    word npu_allowed_{0};
};

}  // namespace qel::aecnr
