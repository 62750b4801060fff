// The endpoint's master volume and mute switch. Notification threads write them; any thread may read.
#pragma once

#include <atomic>
#include <memory>

#include "platform/apo_interfaces.h"
#include "platform/com.h"
#include "platform/locks.h"

namespace qel {

class endpoint_volume {
public:
    endpoint_volume();
    endpoint_volume(const endpoint_volume&) = delete;
    ~endpoint_volume();

    // Without a volume control on the device, the volume stays at 0 dB.
    void attach(IMMDevice& device);
    // For an effect that gets no notifications: reads the volume now, and has the endpoint report every change.
    void listen();

    void on_notification(bool muted) { state_->refresh(muted); }

    float master_volume_db() const { return state_->master_volume_db; }
    bool muted() const { return state_->muted; }
    // True once for every change.
    bool take_change() { return state_->volume_changed && state_->volume_changed.exchange(false); }

private:
    // Held by the callback too, which may still be called after it was let go, even once the effect has gone. The
    // control goes with the last holder; without an owner it is no longer read.
    struct state {
        ComPtr<IAudioEndpointVolume> get_control();
        void refresh(bool now_muted);

        slim_mutex lock;  // Guards the two below.
        ComPtr<IAudioEndpointVolume> control;
        bool has_owner = true;
        std::atomic<float> master_volume_db{0.0f};
        std::atomic<bool> muted{false};
        std::atomic<bool> volume_changed{false};
    };

    class qel_apo_volume_callback_proxy;

    // A callback that the endpoint will not let go is cut off from the state, which the effect keeps for the next.
    void detach();

    const std::shared_ptr<state> state_ = std::make_shared<state>();
    com_ref<qel_apo_volume_callback_proxy> volume_callback_;  // Initialize's and the destructor's alone.
};

}  // namespace qel
