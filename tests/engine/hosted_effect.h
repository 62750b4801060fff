// One effect as the audio engine hosts it. A test either starts it in one go, or takes the steps one by one.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/endpoint.h"
#include "engine/guarded_buffer.h"
#include "engine/installation.h"
#include "engine/observer.h"
#include "engine/stall_alarm.h"
#include "platform/media_type.h"

namespace qel::engine {

using samples = std::vector<float>;

// What the auxiliary input's buffer holds unless a test says otherwise: two seconds, which no test delivers at once.
constexpr uint32_t default_reference_frames = 96000;

// APOInitSystemEffects, APOInitSystemEffects2 and APOInitSystemEffects3.
enum class record { v1, v2, v3 };

struct stream_options {
    stream_format format = {48000, 2};
    uint32_t max_frames = 0;  // 0 stands for 10 ms
    record init = record::v3;
    GUID mode = AUDIO_SIGNALPROCESSINGMODE_DEFAULT;
    uint32_t reference_channels = 0;                       // of the auxiliary input, when there is to be one
    uint32_t reference_frames = default_reference_frames;  // that its buffer holds
};

struct period_options {
    APO_BUFFER_FLAGS flags = BUFFER_VALID;
    bool in_place = false;
    bool has_output = true;
    // Claimed as valid beyond the frames given, which are all that the buffers hold.
    uint32_t extra_frames = 0;
    // APO_CONNECTION_PROPERTY, which carries no time, in place of the longer form.
    bool plain_records = false;
};

// One delivery to the auxiliary input.
struct delivery_options {
    APO_BUFFER_FLAGS flags = BUFFER_VALID;
    // Claimed as valid beyond the frames given, which end where the buffer's memory does.
    uint32_t extra_frames = 0;
    bool plain_record = false;  // as for periods
};

// The connections as the effect left them. The spans last until the next period.
struct period_result {
    static constexpr uint32_t untouched = 0xDEADBEEF;

    APO_BUFFER_FLAGS flags;
    uint32_t frames;
    std::span<const float> input;
    std::span<const float> output;
};

class hosted_effect {
public:
    // Only creates the effect.
    hosted_effect(const installation& library, REFCLSID clsid, endpoint& device);
    // Also initialises it, negotiates the format and locks it; throws when a step fails.
    hosted_effect(const installation& library, REFCLSID clsid, endpoint& device, const stream_options& options);
    hosted_effect(const hosted_effect&) = delete;
    // Unlocks and releases without waiting for pending commands.
    ~hosted_effect();

    HRESULT initialize(record init = record::v3, const GUID& mode = AUDIO_SIGNALPROCESSINGMODE_DEFAULT);
    HRESULT negotiate(stream_format format);
    HRESULT add_reference(stream_format format, DWORD id = reference_id,
                          uint32_t max_frames = default_reference_frames);
    HRESULT lock(stream_format format, uint32_t max_frames = 0);
    HRESULT unlock();

    // One real-time call, with which the effect's other threads race as they will, and no waiting.
    period_result call(std::span<const float> input, const period_options& options = {});
    // Delivers interleaved reference frames to the auxiliary input; throws when they are more than its buffer holds.
    void accept_reference(std::span<const float> reference, APO_BUFFER_FLAGS flags = BUFFER_VALID) {
        accept_reference(reference, {.flags = flags});
    }
    void accept_reference(std::span<const float> reference, const delivery_options& options);
    // Waits for the commands and the worker that the periods so far have set going.
    void settle();
    // Makes the next period's time stamp late.
    void lose_time(uint64_t units_of_100ns) { now_ += units_of_100ns; }

    // One period and its valid output, after which the effect's other threads get their turn, as between real periods.
    samples process(std::span<const float> input, const period_options& options = {});
    // A whole signal in periods of the given length, 10 ms by default; the valid output, joined.
    samples run(std::span<const float> input, uint32_t period_frames = 0);
    // Periods of zeros, enough for every library to be loaded and running.
    void warm_up(int periods = 3);

    // Null when the effect does not answer the interface.
    template <class Interface>
    ComPtr<Interface> as() const {
        ComPtr<Interface> face;
        object_->QueryInterface(__uuidof(Interface), &face);
        return face;
    }

    stream_format format() const { return format_; }
    // Of the auxiliary input that was added last.
    uint32_t reference_channels() const { return reference_channels_; }
    uint32_t reference_frames() const { return reference_frames_; }
    // Summed over the real-time calls so far.
    const thread_activity& activity() const { return activity_; }

    static constexpr DWORD reference_id = 7;

private:
    template <class Call>
    void observed(Call&& call);

    endpoint& device_;
    ComPtr<IAudioProcessingObject> object_;
    ComPtr<IAudioProcessingObjectRT> real_time_;
    record init_ = record::v3;
    stream_format format_{48000, 1};
    uint32_t reference_channels_ = 1;
    uint32_t reference_frames_ = default_reference_frames;
    std::optional<guarded_buffer> input_, output_, reference_;
    // Where plain records go, so that the byte after each is out of reach.
    guarded_buffer source_record_{0}, sink_record_{0};
    stall_alarm alarm_;
    uint64_t now_ = 10'000'000;
    thread_activity activity_;
    uint64_t commands_drained_ = 0;
};

}  // namespace qel::engine
