// What the five effects share: initialisation, stores and services, effects lists, notifications, commands, the
// one-time format set-up and the frame of APOProcess. A class says how it differs in an effect_class and a few
// overrides.
//
// Threads: the engine configures and notifies from its own threads, APOProcess runs on the real-time thread, and
// commands run on the work queue. Format questions, notifications and commands may overlap APOProcess, so what a
// format set-up makes is not used before the next lock.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "effects/common/period.h"
#include "effects/common/tuning_store.h"
#include "params/processing_modes.h"
#include "platform/base_processing_object.h"
#include "runtime/work_queue.h"

namespace qel {

struct effect_class {
    const APO_REG_PROPERTIES& registration;

    // A stream effect takes nothing but the services from its initialisation record.
    bool is_mode_effect = true;
    // Refuses the oldest record, and a device collection without an endpoint.
    bool needs_device = false;
    // Under APOInitSystemEffects2, which brings no notifications, reads at once whether system effects are enabled.
    bool reads_sysfx_switch = false;

    // The wording of its log lines. A null text is not logged.
    const char* v1_label = nullptr;
    const char* v2_label = nullptr;
    const char* v3_label = nullptr;
    const char* service_line_end = "\n";
    const char* done_line = "initialize done";
    const wchar_t* done_milestone = L"initialize done\n";
    const char* effects_list_label = nullptr;
    const char* lock_label = nullptr;

    std::span<const GUID> effects = {};
    // Otherwise every request to set an effect's state succeeds and does nothing.
    bool keeps_effect_state = true;

    std::span<const APO_NOTIFICATION_TYPE> notifications = {};
    // The range of stores whose changes it follows.
    AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE first_store = AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE_DEFAULT;
    AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE last_store = AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE_VOLATILE;
};

// The commands that mean the same to every effect.
constexpr uint32_t flush_dumps_command = 1;
constexpr uint32_t poll_properties_command = 2;

// Its async_target face doubles as the class interface, which has no methods, and as the object's identity.
class effect : public base_processing_object,
               public IAudioSystemEffects3,
               public IAudioProcessingObjectNotifications,
               public async_target {
public:
    IUnknown* find_interface(REFIID iid);

    HRESULT Initialize(UINT32 size, BYTE* record) final;
    HRESULT LockForProcess(UINT32 input_count, APO_CONNECTION_DESCRIPTOR** inputs, UINT32 output_count,
                           APO_CONNECTION_DESCRIPTOR** outputs) override;

    HRESULT GetEffectsList(GUID** ids, UINT* count, HANDLE event) override;
    HRESULT GetControllableSystemEffectsList(AUDIO_SYSTEMEFFECT** effects, UINT* count, HANDLE event) override;
    HRESULT SetAudioSystemEffectState(GUID id, AUDIO_SYSTEMEFFECT_STATE state) final;

    HRESULT GetApoNotificationRegistrationInfo(APO_NOTIFICATION_DESCRIPTOR** descriptors, DWORD* count) final;
    void HandleNotification(APO_NOTIFICATION* notification) final;

    // Real-time rules: never fails, never waits for another thread's library call, and in a steady period with
    // diagnostics off allocates nothing except to post a command.
    void APOProcess(UINT32 input_count, APO_CONNECTION_PROPERTY** inputs, UINT32 output_count,
                    APO_CONNECTION_PROPERTY** outputs) final;

    void handle_async_command(uint32_t) override {}
    // Does nothing when the record brought no work queue. False when the command was not queued.
    bool post_async_command(uint32_t command) noexcept;

    // A copy, since a second Initialize may replace the stores while another thread uses them.
    endpoint_access endpoint() const;
    bool sysfx_enabled() const { return sysfx_enabled_; }
    // False when the settings have to be polled for.
    bool property_notifications() const { return property_notifications_; }

protected:
    explicit effect(const effect_class& description);

    // The class's own part of Initialize.
    virtual HRESULT initialize(const GUID& /*mode*/, const endpoint_access&) { return S_OK; }
    // Fails for a mode that has no index.
    HRESULT take_mode_index(const GUID& mode);

    virtual void on_property_changed(const PROPERTYKEY&, property_value) {}
    virtual void on_volume_changed(bool /*muted*/) {}
    // Runs `poll` on the stores unless the last poll was less than 0.1 s ago, and reports a store that is missing.
    template <class Poll>
    void poll_if_due(Poll poll) {
        if (const std::optional<endpoint_access> stores = begin_poll()) {
            poll(*stores);
            note_poll_time();
        }
    }

    // Accepts the format. The first one that the class can work with is given to set_up_format, and fixes the only
    // format that its stages will ever process.
    HRESULT accept_and_set_up(IAudioMediaType* requested, IAudioMediaType** supported);
    virtual bool can_set_up(stream_format format) const;
    virtual void set_up_format(const WAVEFORMATEX&) {}
    // Sizes the buffers, at each lock of the format that was set up. If it throws, audio passes unchanged.
    virtual void prepare_stages(const locked_stream&) {}
    void prepare_stream(const locked_stream& stream) noexcept override;

    // The real-time path. A period that has audio goes to handle_period, which returns the count of valid output
    // frames; every period goes to begin_period and end_period.
    virtual void begin_period(const period&) {}
    virtual uint32_t handle_period(const period& audio);
    virtual void end_period(const period&) {}
    // For a valid period with an output buffer of its own.
    virtual uint32_t process(const period& audio) { return bypass(audio); }
    static uint32_t bypass(const period& audio);
    // Whether the stages were prepared for the locked format, which is then the one that was set up.
    bool stages_ready() const { return stages_ready_; }

    std::atomic<processing_mode> mode_index_{processing_mode::default_mode};  // Written by Initialize.
    // Written by Initialize, by notifications and by the polls on the work queue.
    std::atomic<bool> sysfx_enabled_{false};

private:
    HRESULT take_record(UINT32 size, const BYTE* record, endpoint_access& endpoint, GUID& mode);
    HRESULT take_record(const APOInitSystemEffects& record, endpoint_access& endpoint);
    HRESULT take_record(const APOInitSystemEffects2& record, endpoint_access& endpoint);
    HRESULT take_record(const APOInitSystemEffects3& record, endpoint_access& endpoint);
    void open_stores(endpoint_access& endpoint) const;
    HRESULT take_services(IServiceProvider* provider);
    void use_work_queue(DWORD queue_id);
    void finish_initialization();

    template <class Entry, class Projection>
    HRESULT list_effects(Entry** entries, UINT* count, Projection projection);

    std::optional<endpoint_access> begin_poll() const;
    void note_poll_time();

    const effect_class& class_;
    ComPtr<IAudioProcessingObjectLoggingService> logging_service_;  // Initialize's alone.
    // Made by the first Initialize that brings a queue, and never replaced, so any thread may post to it after that.
    std::unique_ptr<rt_work_queue> work_queue_;
    std::atomic<bool> property_notifications_{true};  // Written by Initialize.
    std::atomic<int64_t> last_poll_time_{0};          // Written by Initialize and by the polls on the work queue.

    std::optional<stream_format> set_up_format_;  // Guarded by configuration_lock_.
    // Set by each LockForProcess, under configuration_lock_; read by the real-time thread while the stream is locked.
    bool stages_ready_ = false;

    mutable slim_mutex lock_;  // Guards the two below.
    endpoint_access endpoint_;
    std::vector<AUDIO_SYSTEMEFFECT> effects_;
};

}  // namespace qel
