// The echo-cancelling effect: removes the echo of the render signal from the microphones, and suppresses noise. This
// class speaks to the engine and hands out commands; the audio goes through its capture path.
#pragma once

#include <optional>

#include "effects/common/effect.h"
#include "effects/echo_cancelling/accelerator_probe.h"
#include "effects/echo_cancelling/capture_path.h"
#include "effects/echo_cancelling/library_loaders.h"
#include "effects/echo_cancelling/loopback_capture.h"
#include "effects/echo_cancelling/shared_parts.h"

namespace qel {

class qel_apo_mfx_aecnr : public effect,
                          public IApoAcousticEchoCancellation2,
                          public IApoAuxiliaryInputConfiguration,
                          public IApoAuxiliaryInputRT {
public:
    static const effect_class description;

    qel_apo_mfx_aecnr() : effect(description) {}
    ~qel_apo_mfx_aecnr();

    IUnknown* find_interface(REFIID iid);

    HRESULT IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                   IAudioMediaType** supported) override;
    HRESULT IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                    IAudioMediaType** supported) override;

    HRESULT GetDesiredReferenceStreamProperties(APO_REFERENCE_STREAM_PROPERTIES* properties) override;
    HRESULT IsInputFormatSupported(IAudioMediaType* requested, IAudioMediaType** supported) override;
    HRESULT AddAuxiliaryInput(DWORD id, UINT32 size, BYTE* data, APO_CONNECTION_DESCRIPTOR* connection) override;
    HRESULT RemoveAuxiliaryInput(DWORD id) override;
    void AcceptInput(DWORD id, const APO_CONNECTION_PROPERTY* input) override;

    void handle_async_command(uint32_t command) override;

private:
    HRESULT initialize(const GUID& mode, const endpoint_access& endpoint) override;
    void on_property_changed(const PROPERTYKEY& key, property_value value) override;
    void on_volume_changed(bool muted) override { parts_.volume.on_notification(muted); }

    HRESULT check_speech_format(IAudioMediaType* opposite, IAudioMediaType* requested,
                                IAudioMediaType** supported) const;
    void set_up_format(const WAVEFORMATEX& format) override;
    void prepare_stages(const locked_stream& stream) override { path_->reserve(stream.max_frames); }
    HRESULT check_unlocked() const;
    uint32_t reference_frames_of(const APO_CONNECTION_PROPERTY& input);

    void fill_slot(uint32_t command);
    void poll_effect_properties();
    void answer_dump_request();

    void begin_period(const period& audio) override;
    uint32_t handle_period(const period& audio) override;
    uint32_t process(const period& audio) override;
    void end_period(const period& audio) override;
    void start_up(const period& audio);
    bool is_ready() const;
    void attend_to_endpoint(const period& audio);
    void request_algorithm_dump();
    aecnr::accelerator_probe::guard guard_accelerator();

    aecnr::shared_parts parts_{*this};
    aecnr::loopback_capture loopback_{parts_.reference, parts_.listener};
    aecnr::accelerator_probe accelerator_;
    std::atomic<uint32_t> dump_slot_{0};  // What the next algorithm dump describes.
    // From the post of an algorithm dump until it is answered. Set by the real-time thread, cleared by the command.
    std::atomic<bool> dump_posted_{false};

    // Of the auxiliary input. They change only while the effect is unlocked.
    DWORD aux_input_id_ = 0;  // 0 when there is none.
    uint32_t reference_channels_ = 0;
    uint32_t reference_max_frames_ = 0;  // What its buffer holds.
    // Whether the engine's last delivery claimed more. The engine's real-time thread's own.
    std::atomic<bool> reference_overlong_{false};

    // The real-time thread's own.
    bool first_period_ = true;
    bool libraries_requested_ = false;
    period_counter status_counter_{periods_between_status_lines};
    period_counter flush_counter_{periods_between_dump_flushes};
    std::optional<aecnr::capture_path> path_;  // Last, since its worker uses the parts above.
};

}  // namespace qel
