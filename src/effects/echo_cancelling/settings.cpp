#include "effects/echo_cancelling/settings.h"

#include "runtime/log.h"

namespace qel::aecnr {
namespace {

constexpr auto defaults = &endpoint_access::default_store;
constexpr auto user = &endpoint_access::user_store;
constexpr auto volatiles = &endpoint_access::volatile_store;

// When Initialize reads a key.
enum pass { always, outside_raw_mode, when_processing, never };
enum change { fixed, follows };

constexpr uint32_t unlimited = UINT32_MAX;
constexpr uint32_t select_talk_analysis = 1, select_aec_nr_48k = 2;
constexpr uint32_t accelerator_flags = lib_feature_48k_accelerator | lib_feature_16k_accelerator;

constexpr speech_library::gain_keys speech_gain_keys{
    .near_end = key_b(9), .input = key_b(10), .output = key_b(11), .volume = key_b(19)};

// The first switch that is on chooses the feature.
constexpr struct {
    size_t feature_switch;
    uint32_t feature_index;
} switched_features[] = {{1, 1}, {2, 2}, {3, 3}, {5, 7}, {6, 8}, {7, second_chain_slot}, {8, 12}, {9, 13}};

// What a poll reads, and in this order: every key that follows changes, and the dump request.
constexpr PROPERTYKEY polled_keys[] = {
    level_key,    key_a(100), key_a(200), key_a(300), key_a(400),  key_a(500),       key_a(600),       key_a(700),
    log_mask_key, key_b(15),  key_a(800), key_a(900), key_a(9991), dump_request_key, lib48_select_key, key_a(7000),
};

}  // namespace

struct settings::row {
    PROPERTYKEY key;
    tuning_store endpoint_access::*store;
    word& setting;
    pass read = always;
    change changes = fixed;
    uint32_t limit = unlimited;  // A larger value counts as 0.

    void take(uint32_t value) const { setting = value > limit ? 0 : value; }
};

// Read from the top, so that a row's condition may depend on one above it.
auto settings::table() {
    return std::to_array<row>({
        {log_mask_key, defaults, log_mask, always, follows},
        {key_a(9977), defaults, worker_affinity},
        {level_key, user, level, always, follows, max_level},
        {dump_key, defaults, dump_enabled, outside_raw_mode},
        {profiling_key, defaults, profiling_enabled},
        {processing_key, defaults, processing_enabled},
        {key_a(7000), defaults, model_type, always, follows},
        {key_b(58), defaults, lib48_flags},
        {lib48_select_key, volatiles, lib48_select, never, follows, select_aec_nr_48k},
        {key_b(0), defaults, mic_index_[0], when_processing},
        {key_b(1), defaults, mic_index_[1], when_processing},
        {speech_mic_key, defaults, speech_mic_index_[0], when_processing},
        {key_b(23), defaults, speech_mic_index_[1], when_processing},
        {key_a(9990), defaults, gna_probe_enabled, when_processing},
        {key_a(9988), defaults, clear_extra_channels, when_processing},
        {key_a(100), user, feature_switches_[1], when_processing, follows},
        {key_a(200), user, feature_switches_[2], when_processing, follows},
        {key_a(300), user, feature_switches_[3], never, follows},
        {key_a(400), user, feature_switches_[4], when_processing, follows},
        {key_a(500), user, feature_switches_[5], when_processing, follows},
        {key_a(600), user, feature_switches_[6], when_processing, follows},
        {key_a(700), user, feature_switches_[7], always, follows},
        {key_a(800), user, feature_switches_[8], when_processing, follows},
        {key_a(900), user, feature_switches_[9], when_processing, follows},
        {key_a(9987), defaults, uplink_lib_flags_},
        {key_a(9980), defaults, second_chain_lib_flags_},
        {key_a(9976), defaults, npu_allowed_, always, fixed, 1},
        {watchdog_count_key, defaults, watchdog_count},
        {watchdog_threshold_key, defaults, watchdog_threshold_ms},
        {key_a(9971), defaults, reference_stream_mode},
        {key_a(9991), defaults, ecns_enabled, always, follows},
        {key_b(24), defaults, ecns_settings[0]},
        {key_b(37), defaults, ecns_settings[1]},
        {key_b(43), defaults, ecns_settings[2]},
        {key_b(44), defaults, ecns_settings[3]},
        {key_b(45), defaults, ecns_settings[4]},
        {key_b(46), defaults, ecns_settings[5]},
        {key_b(15), volatiles, processing_on, always, follows, 1},
    });
}

void settings::set_mode(const GUID& mode) {
    const bool other_modes = feature_available[other_modes_feature];
    if (mode == AUDIO_SIGNALPROCESSINGMODE_SPEECH || mode == AUDIO_SIGNALPROCESSINGMODE_FAR_FIELD_SPEECH) {
        mode_index = processing_mode::speech;
        if (!feature_available[speech_mode_feature]) mode_supported = false;
    } else if (other_modes &&
               (mode == AUDIO_SIGNALPROCESSINGMODE_DEFAULT || mode == AUDIO_SIGNALPROCESSINGMODE_COMMUNICATIONS)) {
        mode_index = processing_mode::default_mode;
    } else if (other_modes && mode == AUDIO_SIGNALPROCESSINGMODE_RAW) {
        mode_index = processing_mode::raw;
    } else {
        mode_supported = false;
    }
}

void settings::read_all(const endpoint_access& endpoint) {
    worker_affinity = 0;
    if (!endpoint.has_all_stores()) return;
    for (const row& entry : table()) read_row(entry, endpoint);
    level_applied = level.load();

    const tuning_store& store = endpoint.default_store;
    take(uplink_reference_scale, store.divisor(reference_scale_key));
    speech.read_variant(store);
    if (!speech_mode()) gain.read(store);
    if (speech_mode() && processing_enabled) speech.read_selector_and_gains(store, speech_gain_keys);

    // What an earlier instance was asked for does not carry over, except for the 48 kHz echo canceller.
    endpoint.volatile_store.write(dump_request_key, 0);
    if (endpoint.volatile_store.number(lib48_select_key) == select_aec_nr_48k) lib48_select = select_aec_nr_48k;
}

void settings::read_row(const row& entry, const endpoint_access& endpoint) const {
    const bool due = entry.read == always || (entry.read == outside_raw_mode && mode_index != processing_mode::raw) ||
                     (entry.read == when_processing && processing_enabled);
    if (!due) return;
    if (const auto value = (endpoint.*entry.store).number(entry.key)) entry.take(*value);
}

void settings::apply_property_change(const PROPERTYKEY& key, property_value value) {
    if (value.empty()) return;
    if (same_key(key, dump_request_key) && value.payload == 1) dump_request = 1;
    for (const row& entry : table()) {
        if (entry.changes == follows && same_key(entry.key, key)) entry.take(value.payload);
    }
}

void settings::poll_effect_properties(const tuning_store& store) {
    for (const PROPERTYKEY& key : polled_keys) {
        if (const auto value = store.read(key)) apply_property_change(key, *value);
    }
}

uint32_t settings::feature_index() const {
    if (const uint32_t selected = lib48_select)
        return selected == select_talk_analysis ? talk_analysis_slot : aec_nr_48k_slot;
    for (const auto& feature : switched_features) {
        if (switch_on(feature.feature_switch)) return feature.feature_index;
    }
    return uplink_slot;
}

bool settings::switch_on(size_t index) const {
    const bool needs_processing = index != 7 && index != 9;
    return feature_switches_[index] && feature_available[index + 1] && !speech_mode() &&
           (processing_enabled || !needs_processing);
}

uint32_t settings::allowed_flags(uint32_t flags) const {
    return flags == no_lib_feature || (npu_allowed_ && !speech_mode()) ? flags : flags & ~accelerator_flags;
}

std::vector<uint32_t> settings::mic_indices(uint32_t channels) const {
    std::vector<uint32_t> indices;
    for (const uint32_t index : speech_mode() ? speech_mic_index_ : mic_index_)
        indices.push_back(index < channels ? index : 0);
    indices.resize(processing_enabled && channels >= 2 ? 2 : 1);
    return indices;
}

}  // namespace qel::aecnr
