// The pre-processing effect: reorders and scales the microphones, publishes them for the echo-cancelling effect, and
// runs an equaliser and a gain control on each, all inline on the real-time thread.
#pragma once

#include <optional>
#include <vector>

#include "effects/common/capture_block.h"
#include "effects/common/channel_chain.h"
#include "effects/common/effect.h"

namespace qel {

class qel_apo_mfx_preprocess : public effect, public IMMNotificationClient {
public:
    static const effect_class description;

    qel_apo_mfx_preprocess() : effect(description) {}
    ~qel_apo_mfx_preprocess() { stop_publishing(); }

    IUnknown* find_interface(REFIID iid);

    HRESULT IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                    IAudioMediaType** supported) override;
    HRESULT UnlockForProcess() override;
    HRESULT GetEffectsList(GUID** ids, UINT* count, HANDLE event) override;
    HRESULT GetControllableSystemEffectsList(AUDIO_SYSTEMEFFECT** effects, UINT* count, HANDLE event) override;

    // It registers with no device enumerator, so the system never calls these.
    HRESULT OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return S_OK; }
    HRESULT OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    HRESULT initialize(const GUID& mode, const endpoint_access& endpoint) override;
    void on_property_changed(const PROPERTYKEY& key, property_value value) override;
    void on_volume_changed(bool muted) override { volume_.on_notification(muted); }
    HRESULT keep_effects_event(HANDLE event);
    bool tunes_microphones() const { return processing_enabled_ && mode_index_ != processing_mode::speech; }

    void set_up_format(const WAVEFORMATEX& format) override;
    void read_microphone_map(const tuning_store& store, uint32_t channels);
    void prepare_stream(const locked_stream& stream) noexcept override;
    void prepare_stages(const locked_stream& stream) override;

    uint32_t handle_period(const period& audio) override;
    uint32_t run_stages(std::span<float> work, const period& audio);
    void load_libraries();
    void publish(std::span<const float> samples);
    void stop_publishing();

    std::atomic<bool> processing_enabled_{false};
    gain_settings gain_;
    endpoint_volume volume_;

    slim_mutex effects_lock_;  // Guards the event.
    unique_handle effects_event_;

    // Made by the format set-up and the lock; from then on the real-time thread's own.
    bool eq_wanted_ = false;
    startup_mute startup_mute_;
    std::vector<uint8_t> mic_reorder_;
    std::vector<float> mic_gains_;
    std::vector<float> work_;
    std::optional<capture_block> raw_block_;
    bool publishes_ = false;  // The block existed when the stream was locked.
    bool has_published_ = false;
    bool libraries_loaded_ = false;
    bool eq_ready_ = false;
    equaliser_set eq_instances_;
    std::optional<channel_chain> chain_;
};

}  // namespace qel
