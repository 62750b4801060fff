// The objects through which an effect sees an audio endpoint and the engine's services.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/property_store.h"

namespace qel::engine {

class volume_control : public implements<IAudioEndpointVolume> {
public:
    // Tells every registered callback.
    void change(AUDIO_VOLUME_NOTIFICATION_DATA& data, float level_db);
    // Tells no one, as when the notification is still on its way.
    void set_level(float level_db) { level_db_ = level_db; }
    // The one registered last, or null.
    ComPtr<IAudioEndpointVolumeCallback> callback() const;
    // The oldest first.
    std::vector<ComPtr<IAudioEndpointVolumeCallback>> callbacks() const;

    HRESULT RegisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) override;
    HRESULT UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) override;
    HRESULT GetMasterVolumeLevel(float* level_db) override;

    HRESULT GetChannelCount(UINT*) override { return E_NOTIMPL; }
    HRESULT SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT SetMasterVolumeLevelScalar(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT GetMasterVolumeLevelScalar(float*) override { return E_NOTIMPL; }
    HRESULT SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
    HRESULT SetMute(BOOL, LPCGUID) override { return E_NOTIMPL; }
    HRESULT GetMute(BOOL*) override { return E_NOTIMPL; }
    HRESULT GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

    std::atomic<int> level_reads{0};
    // Refuses to let a callback go, and keeps it.
    bool keeps_callbacks = false;

private:
    std::atomic<float> level_db_{0.0f};
    mutable std::mutex lock_;
    std::vector<ComPtr<IAudioEndpointVolumeCallback>> callbacks_;
};

struct system_effects_stores : implements<IAudioSystemEffectsPropertyStore> {
    HRESULT OpenDefaultPropertyStore(DWORD, IPropertyStore** store) override { return defaults.CopyTo(store); }
    HRESULT OpenUserPropertyStore(DWORD, IPropertyStore** store) override { return user.CopyTo(store); }
    HRESULT OpenVolatilePropertyStore(DWORD, IPropertyStore** store) override { return volatiles.CopyTo(store); }
    HRESULT ResetUserPropertyStore() override { return E_NOTIMPL; }
    HRESULT ResetVolatilePropertyStore() override { return E_NOTIMPL; }
    HRESULT RegisterPropertyChangeNotification(IUnknown*) override { return E_NOTIMPL; }
    HRESULT UnregisterPropertyChangeNotification(IUnknown*) override { return E_NOTIMPL; }

    com_ref<property_store> defaults = make_com<property_store>();
    com_ref<property_store> user = make_com<property_store>();
    com_ref<property_store> volatiles = make_com<property_store>();
};

struct device : implements<IMMDevice> {
    HRESULT Activate(REFIID iid, DWORD context, PROPVARIANT* parameters, void** object) override;
    HRESULT GetId(LPWSTR* text) override;
    HRESULT OpenPropertyStore(DWORD, IPropertyStore**) override { return E_NOTIMPL; }
    HRESULT GetState(DWORD*) override { return E_NOTIMPL; }

    std::wstring id;
    std::vector<ComPtr<IUnknown>> parts;  // what can be activated
};

struct device_collection : implements<IMMDeviceCollection> {
    HRESULT GetCount(UINT* count) override;
    HRESULT Item(UINT index, IMMDevice** item) override;

    std::vector<com_ref<device>> devices;
    // Counts its devices, and answers S_OK with none.
    bool hands_out_none = false;
};

struct service_provider
    : implements<IServiceProvider, IAudioProcessingObjectLoggingService, IAudioProcessingObjectRTQueueService> {
    HRESULT QueryService(REFGUID service, REFIID iid, void** object) override;
    void ApoLog(APO_LOG_LEVEL, const WCHAR* format, ...) override { milestones.emplace_back(format); }
    HRESULT GetRealTimeWorkQueue(DWORD* queue) override;

    bool offers_logging = true;
    bool offers_queue = true;
    HRESULT queue_result = S_OK;
    DWORD queue_id = 0;
    std::vector<std::wstring> milestones;
};

constexpr GUID store_context = "4D99D9D2-C5DE-4A46-8E6E-6D7307FE73FF"_guid;

}  // namespace qel::engine
