// The downlink effect, on the render side. It passes audio through, and writes dumps and timing lists on request.
// The real-time thread writes them, and the work queue flushes the dumps and adds the library path's slots.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "effects/common/diagnostics.h"
#include "effects/common/effect.h"
#include "effects/downlink/library_path.h"

namespace qel {

class qel_apo_mfx_dl_nr : public effect {
public:
    static const effect_class description;

    qel_apo_mfx_dl_nr() : effect(description) {}
    ~qel_apo_mfx_dl_nr();

    HRESULT IsOutputFormatSupported(IAudioMediaType*, IAudioMediaType* requested,
                                    IAudioMediaType** supported) override {
        return accept_and_set_up(requested, supported);
    }
    void handle_async_command(uint32_t command) override;

private:
    // The files for the library path are made too, and stay without samples.
    struct recorders {
        recorders(const std::wstring& stamp, stream_format format);
        // Those that take the locked stream stop when a later lock brings another format.
        void follow(stream_format format);
        void flush();

        // The files are made in the order before-preprocess, sp, bypass, sp_comp_16k, sp_comp, and finished in the
        // order bypass, sp_comp, sp_comp_16k, sp, before-preprocess. Members alone cannot give both, so the last two
        // to be made are made in the constructor's body.
        dump<float> before_preprocess_recorder;
        dump<int16_t> sp_recorder;
        std::optional<dump<float>> sp_comp_16k_recorder;
        std::optional<dump<float>> sp_comp_recorder;
        dump<float> bypass_recorder;
    };

    struct profilers {
        explicit profilers(const std::wstring& stamp);

        time_list_profiler library_profiler;
        call_timing call_profiler;
    };

    HRESULT initialize(const GUID& mode, const endpoint_access& endpoint) override;
    void on_property_changed(const PROPERTYKEY& key, property_value value) override;
    void set_up_format(const WAVEFORMATEX& format) override;

    void begin_period(const period& audio) override;
    uint32_t process(const period& audio) override;
    void end_period(const period& audio) override;

    const std::wstring instance_stamp_ = local_time_stamp();
    // Written by Initialize, which may come again while it streams; read by the real-time thread.
    std::atomic<bool> dump_enabled_{false};
    std::atomic<bool> profiling_enabled_{false};
    library_path library_path_;
    made_on_demand<recorders> recorders_;  // Written by the real-time thread, flushed by the work queue.

    // The real-time thread's own.
    std::optional<profilers> profilers_;
    period_counter flush_counter_{periods_between_dump_flushes};
    bool slots_posted_ = false;
};

}  // namespace qel
