#include "engine/endpoint.h"

#include <rtworkq.h>

#include "engine/work_queue.h"

namespace qel::engine {

endpoint::endpoint() {
    static std::atomic<int> endpoints_made;
    audio_device->id =
        L"{0.0.1.00000000}." + std::to_wstring(GetCurrentProcessId()) + L'.' + std::to_wstring(++endpoints_made);
    audio_device->parts = {stores.Get(), volume.Get()};
    // The endpoint comes last, after the adapter that it belongs to.
    collection->devices = {make_com<device>(), audio_device};
    endpoint_store->set({disable_sysfx_key, 0});

    // The engine keeps the work queues' platform up for as long as its process lives.
    [[maybe_unused]] static const HRESULT started = RtwqStartup();
    RtwqAllocateWorkQueue(RTWQ_STANDARD_WORKQUEUE, &services->queue_id);
}

endpoint::~endpoint() {
    drain_queue(services->queue_id);
    RtwqUnlockWorkQueue(services->queue_id);
}

property_store& endpoint::operator[](store which) const {
    return *(which == store::defaults ? stores->defaults
             : which == store::user   ? stores->user
                                      : stores->volatiles)
                .Get();
}

void endpoint::change(store which, const property& entry) {
    (*this)[which].set(entry);
    const auto type = static_cast<AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE>(which);
    notify({.type = APO_NOTIFICATION_TYPE_SYSTEM_EFFECTS_PROPERTY_CHANGE,
            .audioSystemEffectsPropertyChange = {audio_device.Get(), store_context, type, &(*this)[which], entry.key}});
}

void endpoint::set_volume(float level_db, bool muted) {
    muted_ = muted;
    AUDIO_VOLUME_NOTIFICATION_DATA data{};
    const APO_NOTIFICATION notification = volume_notification(data);
    volume->change(data, level_db);
    notify(notification);
}

void endpoint::disable_effects(bool disabled) {
    endpoint_store->set({disable_sysfx_key, disabled});
    notify(sysfx_notification());
}

void endpoint::subscribe(IAudioProcessingObjectNotifications* effect) {
    APO_NOTIFICATION_DESCRIPTOR* descriptors = nullptr;
    DWORD count = 0;
    if (FAILED(effect->GetApoNotificationRegistrationInfo(&descriptors, &count))) return;
    const unique_task_memory<APO_NOTIFICATION_DESCRIPTOR> owner(descriptors);
    for (const APO_NOTIFICATION_DESCRIPTOR& descriptor : std::span(descriptors, count)) {
        const std::lock_guard lock(lock_);
        subscriptions_.push_back({effect, descriptor.type});
        descriptor.device->Release();
    }
    AUDIO_VOLUME_NOTIFICATION_DATA data{};
    notify(volume_notification(data), effect);
    notify(sysfx_notification(), effect);
}

void endpoint::unsubscribe(IAudioProcessingObjectNotifications* effect) {
    const std::lock_guard lock(lock_);
    std::erase_if(subscriptions_, [effect](const subscription& entry) { return entry.effect.Get() == effect; });
}

// Delivered outside the lock, so that one under way can arrive after the effect was unlocked, as on Windows.
void endpoint::notify(APO_NOTIFICATION notification, IAudioProcessingObjectNotifications* only) {
    std::unique_lock lock(lock_);
    const std::vector<subscription> listeners = subscriptions_;
    lock.unlock();
    for (const auto& [effect, type] : listeners) {
        if (type == notification.type && (!only || effect.Get() == only)) effect->HandleNotification(&notification);
    }
}

APO_NOTIFICATION endpoint::volume_notification(AUDIO_VOLUME_NOTIFICATION_DATA& data) const {
    data.bMuted = muted_;
    return {.type = APO_NOTIFICATION_TYPE_ENDPOINT_VOLUME, .audioEndpointVolumeChange = {audio_device.Get(), &data}};
}

APO_NOTIFICATION endpoint::sysfx_notification() const {
    return {.type = APO_NOTIFICATION_TYPE_ENDPOINT_PROPERTY_CHANGE,
            .audioEndpointPropertyChange = {audio_device.Get(), endpoint_store.Get(), disable_sysfx_key}};
}

}  // namespace qel::engine
