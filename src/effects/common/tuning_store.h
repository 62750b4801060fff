// The endpoint's property stores, as the effects read their tuning from them. Any thread may use a store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/property_sets.h"
#include "platform/apo_interfaces.h"
#include "platform/com.h"

namespace qel {

constexpr PROPERTYKEY key_a(DWORD id) {
    return {property_set_a, id};
}

constexpr PROPERTYKEY key_b(DWORD id) {
    return {property_set_b, id};
}

inline bool same_key(const PROPERTYKEY& a, const PROPERTYKEY& b) {
    return a.pid == b.pid && a.fmtid == b.fmtid;
}

// The keys that several effects read.
constexpr PROPERTYKEY log_mask_key = key_a(9999);
constexpr PROPERTYKEY dump_key = key_a(9998);
constexpr PROPERTYKEY processing_key = key_a(9997);
constexpr PROPERTYKEY mic_reorder_key = key_a(9996);
constexpr PROPERTYKEY pre_drc_key = key_a(9994);
constexpr PROPERTYKEY library_selector_key = key_a(9993);
constexpr PROPERTYKEY watchdog_threshold_key = key_a(9975);
constexpr PROPERTYKEY watchdog_count_key = key_a(9974);
constexpr PROPERTYKEY profiling_key = key_a(9973);
constexpr PROPERTYKEY level_key = key_a(1);
constexpr PROPERTYKEY speech_mic_key = key_b(2);
constexpr PROPERTYKEY library_variant_key = key_b(7);
constexpr PROPERTYKEY reference_scale_key = key_b(21);
constexpr PROPERTYKEY volume_gain_key = key_b(42);

constexpr uint32_t max_level = 100;

// Notifications and polls take the first 32 bits of a value, whatever its type.
struct property_value {
    VARTYPE type;
    uint32_t payload;

    bool empty() const { return type == VT_EMPTY; }
};

// A store that may be absent, in which case it holds nothing and takes nothing.
class tuning_store {
public:
    tuning_store() = default;
    explicit tuning_store(IPropertyStore* store) : store_(store) {}

    explicit operator bool() const { return store_.Get() != nullptr; }

    // Nothing when the read fails. A key that is not set reads as an empty value.
    std::optional<property_value> read(const PROPERTYKEY& key) const;

    // Nothing unless the value is a VT_UI4.
    std::optional<uint32_t> number(const PROPERTYKEY& key) const;
    // The float with the number's bits. One that is not finite counts as not set.
    std::optional<float> real(const PROPERTYKEY& key) const;
    // As real, and 0 counts as not set too.
    std::optional<float> divisor(const PROPERTYKEY& key) const;

    std::wstring custom_folder() const;

    void write(const PROPERTYKEY& key, uint32_t number) const;

private:
    ComPtr<IPropertyStore> store_;
};

// A setting keeps its value unless the store gave one.
template <class Setting, class Value>
void take(Setting& setting, const std::optional<Value>& value) {
    if (value) setting = *value;
}

// What the initialisation record led to.
struct endpoint_access {
    ComPtr<IMMDevice> device;
    tuning_store endpoint_store;  // These two come from an APOInitSystemEffects2 only, and are polled.
    tuning_store sysfx_store;
    tuning_store default_store;
    tuning_store user_store;
    tuning_store volatile_store;

    bool has_all_stores() const { return default_store && user_store && volatile_store; }
};

}  // namespace qel
