// The 16 kHz capture effect. Its stream carries the microphones and then two reference channels. One microphone and the
// references go through a speech library, inline on the real-time thread, and the result onto every microphone channel.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "effects/common/block_adapter.h"
#include "effects/common/diagnostics.h"
#include "effects/common/effect.h"
#include "effects/common/speech_library.h"
#include "host/signal_processing.h"

namespace qel {

class qel_apo_kdmfx : public effect {
public:
    static const effect_class description;

    qel_apo_kdmfx() : effect(description) {}
    ~qel_apo_kdmfx();

    HRESULT IsOutputFormatSupported(IAudioMediaType*, IAudioMediaType* requested,
                                    IAudioMediaType** supported) override {
        return accept_and_set_up(requested, supported);
    }
    void handle_async_command(uint32_t command) override;

private:
    struct recorders {
        recorders(const std::wstring& stamp, stream_format format);

        dump<int16_t> speech_recorder;  // The library's input, two references and output.
        dump<float> bypass_recorder;    // The periods that passed unprocessed.
    };

    HRESULT initialize(const GUID& mode, const endpoint_access& endpoint) override;
    void read_properties(const tuning_store& store);
    void on_property_changed(const PROPERTYKEY& key, property_value value) override;

    bool can_set_up(stream_format format) const override;
    void set_up_format(const WAVEFORMATEX& format) override;
    void prepare_stream(const locked_stream& stream) noexcept override;
    void choose_speech_library();

    void begin_period(const period& audio) override;
    uint32_t process(const period& audio) override;
    void end_period(const period& audio) override;
    void process_block(std::span<const float> input, std::span<float> output);
    void fill_library_inputs(std::span<const float> input);

    // Written by the configuration calls, read by the real-time thread. A second Initialize may come while it streams.
    std::atomic<bool> dump_enabled_{false};
    std::atomic<bool> processing_enabled_{false};
    std::atomic<uint32_t> selected_mic_{0};
    std::atomic<uint32_t> mic_reorder_{0};
    speech_library speech_library_;
    std::atomic<uint32_t> mic_count_{0};
    std::atomic<uint32_t> mic_channel_{0};  // Where the selected microphone is in the stream.
    std::unique_ptr<qel_signal_processing> processor_;

    // The real-time thread's own.
    std::optional<block_adapter> adapter_;
    std::optional<recorders> recorders_;
    period_counter status_counter_{periods_between_status_lines};
    period_counter flush_counter_{periods_between_dump_flushes};
};

}  // namespace qel
