// What every audio processing object with one input and one output does alike: it hands out its registration record,
// answers format questions, and checks and records the connections it is locked with.
//
// The engine's configuration threads call it; the locked format is frozen while the real-time thread runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/apo_interfaces.h"
#include "platform/locks.h"
#include "platform/media_type.h"

// Real-time code and the data that it and the engine read lie in sections of their own.
#define QEL_RT_CODE [[gnu::section("RT_CODE")]]
#define QEL_RT_CONST [[gnu::section("RT_CONST")]]
#define QEL_RT_DATA [[gnu::section("RT_DATA")]]

namespace qel {

consteval APO_REG_PROPERTIES make_registration(const CLSID& clsid, std::wstring_view name, const IID& class_interface) {
    APO_REG_PROPERTIES record{.clsid = clsid,
                              .Flags = APO_FLAG_DEFAULT,
                              .szFriendlyName = {},
                              .szCopyrightInfo = L"Copyright (c) Quelvara",
                              .u32MajorVersion = 1,
                              .u32MinorVersion = 0,
                              .u32MinInputConnections = 1,
                              .u32MaxInputConnections = 1,
                              .u32MinOutputConnections = 1,
                              .u32MaxOutputConnections = 1,
                              .u32MaxInstances = 0xFFFFFFFF,
                              .u32NumAPOInterfaces = 1,
                              .iidAPOInterfaceList = {class_interface}};
    name.copy(record.szFriendlyName, name.size());
    return record;
}

// The stream of the latest successful LockForProcess.
struct locked_stream {
    stream_format format;
    uint32_t max_frames = 0;
    WAVEFORMATEX wave{};
};

class base_processing_object : public IAudioProcessingObject,
                               public IAudioProcessingObjectRT,
                               public IAudioProcessingObjectConfiguration {
public:
    HRESULT Reset() override { return S_OK; }
    HRESULT GetLatency(HNSTIME* time) override;
    HRESULT GetRegistrationProperties(APO_REG_PROPERTIES** properties) override;
    HRESULT IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                   IAudioMediaType** supported) override;
    HRESULT IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                    IAudioMediaType** supported) override;
    HRESULT GetInputChannelCount(UINT32* count) override;

    UINT32 CalcInputFrames(UINT32 output_frames) override { return output_frames; }
    UINT32 CalcOutputFrames(UINT32 input_frames) override { return input_frames; }

    HRESULT LockForProcess(UINT32 input_count, APO_CONNECTION_DESCRIPTOR** inputs, UINT32 output_count,
                           APO_CONNECTION_DESCRIPTOR** outputs) override;
    HRESULT UnlockForProcess() override;

protected:
    explicit base_processing_object(const APO_REG_PROPERTIES& registration) : registration_(registration) {}

    // Runs once the connections have been found good, while no audio flows.
    virtual void prepare_stream(const locked_stream& stream) noexcept = 0;

    const locked_stream& stream() const { return stream_; }
    bool is_locked() const { return locked_; }
    bool is_initialized() const { return initialized_; }
    void set_initialized() { initialized_ = true; }

    slim_mutex configuration_lock_;  // Serialises locking, unlocking and whatever else decides about the stream.

private:
    const APO_REG_PROPERTIES& registration_;
    std::atomic<bool> initialized_{false};
    std::atomic<bool> locked_{false};
    locked_stream stream_;
};

}  // namespace qel
