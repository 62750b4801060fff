#include "engine/device.h"

namespace qel::engine {

void volume_control::change(AUDIO_VOLUME_NOTIFICATION_DATA& data, float level_db) {
    level_db_ = level_db;
    for (const auto& listener : callbacks()) listener->OnNotify(&data);
}

ComPtr<IAudioEndpointVolumeCallback> volume_control::callback() const {
    const std::lock_guard lock(lock_);
    return callbacks_.empty() ? nullptr : callbacks_.back();
}

std::vector<ComPtr<IAudioEndpointVolumeCallback>> volume_control::callbacks() const {
    const std::lock_guard lock(lock_);
    return callbacks_;
}

HRESULT volume_control::RegisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) {
    const std::lock_guard lock(lock_);
    callbacks_.emplace_back(callback);
    return S_OK;
}

HRESULT volume_control::UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) {
    const std::lock_guard lock(lock_);
    if (keeps_callbacks) return E_FAIL;
    std::erase_if(callbacks_, [callback](const auto& held) { return held.Get() == callback; });
    return S_OK;
}

HRESULT volume_control::GetMasterVolumeLevel(float* level_db) {
    ++level_reads;
    *level_db = level_db_;
    return S_OK;
}

HRESULT device::Activate(REFIID iid, DWORD, PROPVARIANT* parameters, void** object) {
    const bool names_context = parameters && parameters->vt == VT_CLSID && *parameters->puuid == store_context;
    if (iid == __uuidof(IAudioSystemEffectsPropertyStore) && !names_context) return E_INVALIDARG;
    for (const auto& part : parts) {
        if (SUCCEEDED(part->QueryInterface(iid, object))) return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT device::GetId(LPWSTR* text) {
    *text = task_text(id);
    return S_OK;
}

HRESULT device_collection::GetCount(UINT* count) {
    *count = static_cast<UINT>(devices.size());
    return S_OK;
}

HRESULT device_collection::Item(UINT index, IMMDevice** item) {
    if (index >= devices.size()) return E_INVALIDARG;
    if (!hands_out_none) return devices[index].CopyTo(item);
    *item = nullptr;
    return S_OK;
}

HRESULT service_provider::QueryService(REFGUID service, REFIID iid, void** object) {
    const bool offered = (service == SID_AudioProcessingObjectLoggingService && offers_logging) ||
                         (service == SID_AudioProcessingObjectRTQueue && offers_queue);
    return answer_query(offered ? find_interface(iid) : nullptr, object);
}

HRESULT service_provider::GetRealTimeWorkQueue(DWORD* queue) {
    *queue = queue_id;
    return queue_result;
}

}  // namespace qel::engine
