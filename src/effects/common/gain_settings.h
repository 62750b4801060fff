// How the gain controls are tuned. Written by Initialize and by notifications, read by any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "effects/common/tuning_store.h"

namespace qel {

struct gain_settings {
    static constexpr float default_threshold_db = -4.0f;
    static constexpr float min_threshold_db = -40.0f;
    static constexpr PROPERTYKEY pre_drc_enable_key = key_b(30);
    static constexpr PROPERTYKEY pre_drc_threshold_key = key_b(31);

    std::atomic<bool> pre_drc_flag{false};  // The gain follows the endpoint's volume.
    std::atomic<float> volume_gain_db{0.0f};
    std::atomic<bool> pre_drc_enable{true};
    std::atomic<float> pre_drc_threshold_db{default_threshold_db};

    bool wanted() const { return pre_drc_flag || volume_gain_db > 0.0f; }

    float gain_db(float master_volume_db) const {
        if (pre_drc_flag) return volume_gain_db + master_volume_db;
        return volume_gain_db > 0.0f ? volume_gain_db.load() : 0.0f;
    }

    void read(const tuning_store& store) {
        take(pre_drc_flag, store.number(pre_drc_key));
        take(volume_gain_db, store.real(volume_gain_key));
        if (!wanted()) return;
        take(pre_drc_enable, store.number(pre_drc_enable_key));
        const float threshold_db = store.real(pre_drc_threshold_key).value_or(pre_drc_threshold_db);
        pre_drc_threshold_db =
            threshold_db < min_threshold_db || threshold_db > 0.0f ? default_threshold_db : threshold_db;
    }
};

}  // namespace qel
