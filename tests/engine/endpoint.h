// One audio endpoint as the engine presents it: its device, stores, volume, services and work queue, and the
// notifications that it sends to the effects locked on it. Settings may be changed from any thread.
#pragma once

#include "engine/device.h"

namespace qel::engine {

enum class store { defaults, user, volatiles };

class endpoint {
public:
    endpoint();
    endpoint(const endpoint&) = delete;
    ~endpoint();

    // The two older records know one store only, for which the default store serves.
    property_store& operator[](store which) const;

    // Stores the value and notifies the effects.
    void change(store which, const property& entry);
    void set_volume(float level_db, bool muted = false);
    void disable_effects(bool disabled);

    // Starts the notifications that the effect asks for, with the initial volume and system-effects switch.
    void subscribe(IAudioProcessingObjectNotifications* effect);
    void unsubscribe(IAudioProcessingObjectNotifications* effect);

    const com_ref<property_store> endpoint_store = make_com<property_store>();
    const com_ref<system_effects_stores> stores = make_com<system_effects_stores>();
    const com_ref<volume_control> volume = make_com<volume_control>();
    const com_ref<device> audio_device = make_com<device>();
    const com_ref<device_collection> collection = make_com<device_collection>();
    const com_ref<service_provider> services = make_com<service_provider>();

private:
    struct subscription {
        ComPtr<IAudioProcessingObjectNotifications> effect;
        APO_NOTIFICATION_TYPE type;
    };

    void notify(APO_NOTIFICATION notification, IAudioProcessingObjectNotifications* only = nullptr);
    APO_NOTIFICATION volume_notification(AUDIO_VOLUME_NOTIFICATION_DATA& data) const;
    APO_NOTIFICATION sysfx_notification() const;

    std::atomic<bool> muted_{false};
    std::mutex lock_;
    std::vector<subscription> subscriptions_;
};

}  // namespace qel::engine
