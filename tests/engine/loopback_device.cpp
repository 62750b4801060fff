/*
 * Puts a simulated render endpoint behind the system's device enumerator for this process. The
 * device's constructor registers a class object for MMDeviceEnumerator, whose speakers carry the
 * loopback client. Packets that a test plays are queued, and the capture calls read the front one
 * until it is released. Once the queue is empty, `dry` decides what the client answers.
 */
#include "engine/loopback_device.h"

#include <cstring>

#include "engine/installation.h"

namespace qel::engine {
namespace {

// Its own class factory.
struct device_enumerator : implements<IMMDeviceEnumerator, IClassFactory> {
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override {
        // Hands out this same object each time, so all callers share one enumerator and its
        // speakers.
        return answer_query(find_interface(iid), object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** endpoint) override {
        return flow == eRender && role == eConsole ? speakers.CopyTo(endpoint) : E_INVALIDARG;
    }
    HRESULT EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection**) override { return E_NOTIMPL; }
    HRESULT GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
    HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }
    HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }

    com_ref<device> speakers = make_com<device>();
};

}  // namespace

void loopback_client::play(std::span<const float> frames, DWORD flags, uint32_t extra_frames) {
    // Frames played before Start or after Stop are dropped, not queued for later.
    if (!capturing || frames.empty()) return;
    // Sized in samples, not frames. The buffer sits behind a pointer, so the span into it stays
    // valid when the packet moves into the queue.
    auto memory = std::make_unique<guarded_buffer>(frames.size());
    const std::span<float> samples = memory->prepare(frames.size());
    std::ranges::copy(frames, samples.begin());
    // For 960 samples in two channels with 10 extra frames, 960 / 2 + 10 = 490 frames are claimed.
    const auto claimed_frames = static_cast<UINT32>(frames.size() / mix_.channels + extra_frames);
    packets_.push_back({std::move(memory), samples, flags, claimed_frames});
}

HRESULT loopback_client::GetMixFormat(WAVEFORMATEX** format) {
    // The caller of GetMixFormat frees the result with CoTaskMemFree, so it gets a copy of its
    // own; the media type lives only until the end of the next statement.
    const auto copy = allocate_task_array<WAVEFORMATEXTENSIBLE>(1);
    std::memcpy(copy.data(), make_com<float_media_type>(mix_)->GetAudioFormat(), copy.size_bytes());
    *format = &copy[0].Format;
    return S_OK;
}

HRESULT loopback_client::Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME, REFERENCE_TIME,
                                    const WAVEFORMATEX* format, LPCGUID) {
    // The flags must equal the loopback flag exactly; any further flag makes the call fail, as
    // does a format other than the mix.
    const bool is_loopback = mode == AUDCLNT_SHAREMODE_SHARED && flags == AUDCLNT_STREAMFLAGS_LOOPBACK;
    return is_loopback && format_of(*format) == mix_ ? S_OK : E_INVALIDARG;
}

HRESULT loopback_client::GetBufferSize(UINT32* frames) {
    *frames = buffer_frames();
    return S_OK;
}

HRESULT loopback_client::Start() {
    capturing = true;
    return S_OK;
}

HRESULT loopback_client::Stop() {
    capturing = false;
    return S_OK;
}

HRESULT loopback_client::GetNextPacketSize(UINT32* frames) {
    // Unless `dry` is none_left, an empty queue still announces 10 ms. With empty_buffers,
    // GetBuffer then answers that there is nothing.
    const UINT32 dry_frames = dry == running_dry::none_left ? 0 : mix_.frames_10ms();
    *frames = packets_.empty() ? dry_frames : packets_.front().claimed_frames;
    return unplugged ? AUDCLNT_E_DEVICE_INVALIDATED : S_OK;
}

HRESULT loopback_client::GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64*, UINT64* time) {
    *time = 0;
    *flags = 0;
    if (packets_.empty()) {
        const bool zeros = dry == running_dry::zeros_without_end;
        *data = zeros ? reinterpret_cast<BYTE*>(zeros_.data()) : nullptr;
        *frames = zeros ? mix_.frames_10ms() : 0;
        return zeros ? S_OK : AUDCLNT_S_BUFFER_EMPTY;
    }
    *data = reinterpret_cast<BYTE*>(packets_.front().samples.data());
    *flags = packets_.front().flags;
    // The queue is not empty here, so this yields the front packet's claimed frames, and the error
    // when the device is unplugged.
    return GetNextPacketSize(frames);
}

// A packet released as none stays for the next call.
HRESULT loopback_client::ReleaseBuffer(UINT32 frames) {
    // Any count above zero drops the whole packet, even if fewer frames are released than were
    // claimed. After a buffer of zeros there is nothing to drop.
    if (frames > 0 && !packets_.empty()) packets_.pop_front();
    return S_OK;
}

loopback_device::loopback_device(stream_format mix) : client_(make_com<loopback_client>(mix)) {
    const auto enumerator = make_com<device_enumerator>();
    enumerator->speakers->parts = {static_cast<IAudioClient*>(client_.Get())};
    require(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
    // COM holds its own reference to the enumerator, which outlives this function's until the
    // registration is revoked.
    require(CoRegisterClassObject(__uuidof(MMDeviceEnumerator), static_cast<IClassFactory*>(enumerator.Get()),
                                  CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration_),
            "CoRegisterClassObject");
}

loopback_device::~loopback_device() {
    // Revoked while COM is still initialised, and before the client member is released.
    CoRevokeClassObject(registration_);
    CoUninitialize();
}

}  // namespace qel::engine
