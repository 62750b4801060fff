#include "engine/loopback_device.h"

#include <cstring>

#include "engine/installation.h"

namespace qel::engine {
namespace {

// Its own class factory.
struct device_enumerator : implements<IMMDeviceEnumerator, IClassFactory> {
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override {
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

void loopback_client::play(std::span<const float> frames, DWORD flags) {
    if (capturing && !frames.empty()) packets_.push_back({{frames.begin(), frames.end()}, flags});
}

HRESULT loopback_client::GetMixFormat(WAVEFORMATEX** format) {
    const auto copy = allocate_task_array<WAVEFORMATEXTENSIBLE>(1);
    std::memcpy(copy.data(), make_com<float_media_type>(mix_)->GetAudioFormat(), copy.size_bytes());
    *format = &copy[0].Format;
    return S_OK;
}

HRESULT loopback_client::Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME, REFERENCE_TIME,
                                    const WAVEFORMATEX* format, LPCGUID) {
    const bool is_loopback = mode == AUDCLNT_SHAREMODE_SHARED && flags == AUDCLNT_STREAMFLAGS_LOOPBACK;
    return is_loopback && format_of(*format) == mix_ ? S_OK : E_INVALIDARG;
}

HRESULT loopback_client::GetBufferSize(UINT32* frames) {
    *frames = mix_.sample_rate;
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
    *frames = packets_.empty() ? 0 : static_cast<UINT32>(packets_.front().frames.size() / mix_.channels);
    return unplugged ? AUDCLNT_E_DEVICE_INVALIDATED : S_OK;
}

HRESULT loopback_client::GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64*, UINT64* time) {
    *data = reinterpret_cast<BYTE*>(packets_.front().frames.data());
    *flags = packets_.front().flags;
    *time = 0;
    return GetNextPacketSize(frames);
}

HRESULT loopback_client::ReleaseBuffer(UINT32) {
    packets_.pop_front();
    return S_OK;
}

loopback_device::loopback_device(stream_format mix) : client_(make_com<loopback_client>(mix)) {
    const auto enumerator = make_com<device_enumerator>();
    enumerator->speakers->parts = {static_cast<IAudioClient*>(client_.Get())};
    require(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
    require(CoRegisterClassObject(__uuidof(MMDeviceEnumerator), static_cast<IClassFactory*>(enumerator.Get()),
                                  CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration_),
            "CoRegisterClassObject");
}

loopback_device::~loopback_device() {
    CoRevokeClassObject(registration_);
    CoUninitialize();
}

}  // namespace qel::engine
