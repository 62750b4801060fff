#include "effects/common/endpoint_volume.h"

#include "runtime/log.h"

namespace qel {

class endpoint_volume::qel_apo_volume_callback_proxy : public implements<IAudioEndpointVolumeCallback> {
public:
    explicit qel_apo_volume_callback_proxy(std::shared_ptr<state> owner) : owner_(std::move(owner)) {}

    HRESULT OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA* data) override {
        if (!data) return E_INVALIDARG;
        const std::lock_guard guard(lock_);
        if (owner_) owner_->refresh(data->bMuted);
        return S_OK;
    }

    // Once cut, what the endpoint tells goes nowhere; a notification under way is waited for. The effect still holds
    // the state, which therefore never goes here.
    void cut() {
        const std::lock_guard guard(lock_);
        owner_ = nullptr;
    }

private:
    slim_mutex lock_;  // Guards the owner.
    std::shared_ptr<state> owner_;
};

endpoint_volume::endpoint_volume() = default;

// The control goes with the last holder of the state, outside any lock: a control may tell its callback once more as
// it goes.
endpoint_volume::~endpoint_volume() {
    detach();
    const std::lock_guard guard(state_->lock);
    state_->has_owner = false;
}

ComPtr<IAudioEndpointVolume> endpoint_volume::state::get_control() {
    const std::lock_guard guard(lock);
    return has_owner ? control : nullptr;
}

void endpoint_volume::state::refresh(bool now_muted) {
    const ComPtr<IAudioEndpointVolume> source = get_control();
    if (!source) return;
    float level_db = master_volume_db;
    source->GetMasterVolumeLevel(&level_db);
    master_volume_db = level_db;
    muted = now_muted;
    volume_changed = true;
}

void endpoint_volume::attach(IMMDevice& device) {
    detach();
    ComPtr<IAudioEndpointVolume> control;
    device.Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr, &control);
    const std::lock_guard guard(state_->lock);
    state_->control.Swap(control);
}

void endpoint_volume::listen() {
    const ComPtr<IAudioEndpointVolume> control = state_->get_control();
    if (!control) return;
    state_->refresh(muted());
    volume_callback_ = make_com<qel_apo_volume_callback_proxy>(state_);
    if (FAILED(control->RegisterControlChangeNotify(volume_callback_.Get()))) {
        qel_log(log_level::err, "fail to register volume callback");
    }
}

// Otherwise the endpoint would keep the state, and through it the control, for as long as it keeps the callback, and
// what it tells the callback would reach the control that comes next.
void endpoint_volume::detach() {
    if (!volume_callback_) return;
    if (FAILED(state_->get_control()->UnregisterControlChangeNotify(volume_callback_.Get()))) volume_callback_->cut();
    volume_callback_ = nullptr;
}

}  // namespace qel
