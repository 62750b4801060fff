#include "effects/common/endpoint_volume.h"

#include "runtime/log.h"

namespace qel {

class endpoint_volume::qel_apo_volume_callback_proxy : public implements<IAudioEndpointVolumeCallback> {
public:
    explicit qel_apo_volume_callback_proxy(std::shared_ptr<state> owner) : owner_(std::move(owner)) {}

    HRESULT OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA* data) override {
        if (!data) return E_INVALIDARG;
        owner_->refresh(data->bMuted);
        return S_OK;
    }

private:
    const std::shared_ptr<state> owner_;
};

endpoint_volume::~endpoint_volume() {
    const bool let_go = detach();
    // Released after the lock: a control may tell its callback once more as it goes.
    ComPtr<IAudioEndpointVolume> control;
    const std::lock_guard guard(state_->lock);
    state_->has_owner = false;
    // An endpoint that keeps the callback would otherwise keep itself through it for good.
    if (!let_go) control.Swap(state_->control);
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

bool endpoint_volume::detach() {
    const bool let_go =
        !volume_callback_ || SUCCEEDED(state_->get_control()->UnregisterControlChangeNotify(volume_callback_.Get()));
    volume_callback_ = nullptr;
    return let_go;
}

}  // namespace qel
