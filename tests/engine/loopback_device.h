// A default render endpoint whose mix can be captured. While it lives, it answers for the system's device enumerator
// in this process, so that an effect's loopback code runs unchanged on a machine without sound.
#pragma once

#include <audioclient.h>

#include <deque>
#include <memory>
#include <span>

#include "engine/device.h"
#include "engine/guarded_buffer.h"
#include "platform/media_type.h"

namespace qel::engine {

// What a client answers once its packets have run out: that none is left, or, without end, that there is another,
// which it then hands as 10 ms of zeros or as an empty buffer.
enum class running_dry { none_left, zeros_without_end, empty_buffers };

class loopback_client : public implements<IAudioClient, IAudioCaptureClient> {
public:
    explicit loopback_client(stream_format mix) : mix_(mix) {}

    // Queues one packet of interleaved frames, provided that capture has been started. Its data end where their
    // memory does, and it claims to hold `extra_frames` more.
    void play(std::span<const float> frames, DWORD flags = 0, uint32_t extra_frames = 0);
    // What GetBufferSize answers: one second.
    uint32_t buffer_frames() const { return mix_.sample_rate; }

    HRESULT GetMixFormat(WAVEFORMATEX** format) override;
    HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME, REFERENCE_TIME, const WAVEFORMATEX* format,
                       LPCGUID) override;
    HRESULT GetBufferSize(UINT32* frames) override;
    HRESULT GetService(REFIID iid, void** service) override { return answer_query(find_interface(iid), service); }
    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT GetStreamLatency(REFERENCE_TIME*) override { return E_NOTIMPL; }
    HRESULT GetCurrentPadding(UINT32*) override { return E_NOTIMPL; }
    HRESULT IsFormatSupported(AUDCLNT_SHAREMODE, const WAVEFORMATEX*, WAVEFORMATEX**) override { return E_NOTIMPL; }
    HRESULT GetDevicePeriod(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT SetEventHandle(HANDLE) override { return E_NOTIMPL; }

    HRESULT GetNextPacketSize(UINT32* frames) override;
    HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* position, UINT64* time) override;
    HRESULT ReleaseBuffer(UINT32 frames) override;

    std::atomic<bool> capturing{false};
    bool unplugged = false;
    running_dry dry = running_dry::none_left;

private:
    struct packet {
        std::unique_ptr<guarded_buffer> memory;
        std::span<float> samples;
        DWORD flags;
        UINT32 claimed_frames;
    };

    stream_format mix_;
    std::deque<packet> packets_;  // used by the thread that calls the effect
    std::vector<float> zeros_ = std::vector<float>(mix_.frames_10ms() * mix_.channels);
};

class loopback_device {
public:
    explicit loopback_device(stream_format mix);
    loopback_device(const loopback_device&) = delete;
    ~loopback_device();

    loopback_client* operator->() const { return client_.Get(); }

private:
    com_ref<loopback_client> client_;
    DWORD registration_ = 0;
};

}  // namespace qel::engine
