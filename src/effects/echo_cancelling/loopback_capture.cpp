#include "effects/echo_cancelling/loopback_capture.h"

#include "params/sample_rates.h"
#include "platform/base_processing_object.h"
#include "runtime/log.h"

namespace qel::aecnr {
namespace {

constexpr REFERENCE_TIME buffer_duration_100ns = 10'000'000;

// A shared mix is made of floats; anything narrower would be read past its end.
bool is_usable(const WAVEFORMATEX& mix) {
    return supported_sample_rates.contains(mix.nSamplesPerSec) && mix.nChannels > 0 && mix.wBitsPerSample == 32;
}

// The period's reading ends with the call, unless the call fails.
HRESULT last_call(HRESULT hr) {
    return FAILED(hr) ? hr : S_FALSE;
}

}  // namespace

loopback_capture::~loopback_capture() {
    if (state_ == loopback_state::capturing) client_->Stop();
}

void loopback_capture::start_loopback_capture() {
    if (FAILED(activate_client()) || FAILED(guarded([this] { return start_client(); })))
        return fail("loopback init failed!");
    reference_.mark_started();
    state_ = loopback_state::capturing;
}

HRESULT loopback_capture::activate_client() {
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> device;
    HRESULT hr =
        CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator), &enumerator);
    if (SUCCEEDED(hr)) hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    return FAILED(hr) ? hr : device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &client_);
}

HRESULT loopback_capture::start_client() {
    WAVEFORMATEX* mix = nullptr;
    if (const HRESULT hr = client_->GetMixFormat(&mix); FAILED(hr)) return hr;
    const unique_task_memory<WAVEFORMATEX> owner(mix);
    if (!is_usable(*mix)) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    loopback_channels_ = mix->nChannels;
    reference_.connect(format_of(*mix));

    HRESULT hr = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, buffer_duration_100ns, 0,
                                     mix, nullptr);
    if (SUCCEEDED(hr)) hr = client_->GetBufferSize(&buffer_frames_);
    if (SUCCEEDED(hr)) hr = client_->GetService(__uuidof(IAudioCaptureClient), &capture_);
    return FAILED(hr) ? hr : client_->Start();
}

QEL_RT_CODE void loopback_capture::read_loopback_capture() {
    if (state_ == loopback_state::capturing && FAILED(read_packets())) fail("loopback get data failed!");
}

// A period takes at most a buffer's worth, so that a client which never runs dry cannot hold the real-time thread.
QEL_RT_CODE HRESULT loopback_capture::read_packets() {
    UINT32 budget_frames = buffer_frames_;
    HRESULT hr = S_OK;
    while (hr == S_OK && budget_frames > 0) hr = read_packet(budget_frames);
    return hr;
}

// S_FALSE once the period has taken what it may: a packet that is released as none stays for the next one. A packet
// larger than the whole buffer cannot be true, and fails.
QEL_RT_CODE HRESULT loopback_capture::read_packet(UINT32& budget_frames) {
    UINT32 frames = 0;
    if (const HRESULT hr = capture_->GetNextPacketSize(&frames); FAILED(hr) || frames == 0) return last_call(hr);
    BYTE* data = nullptr;
    DWORD flags = 0;
    UINT64 time_stamp = 0;
    if (const HRESULT hr = capture_->GetBuffer(&data, &frames, &flags, nullptr, &time_stamp); FAILED(hr)) return hr;
    if (frames > buffer_frames_) return AUDCLNT_E_BUFFER_SIZE_ERROR;
    if (frames == 0 || frames > budget_frames) return last_call(capture_->ReleaseBuffer(0));
    take_packet(data, frames, flags, time_stamp);
    budget_frames -= frames;
    return capture_->ReleaseBuffer(frames);
}

QEL_RT_CODE void loopback_capture::take_packet(const BYTE* data, UINT32 frames, DWORD flags, UINT64 time_stamp) {
    diagnostics_.note_reference(time_stamp);
    // A silent packet's data are not to be read, but it takes its time like any other.
    if (flags & AUDCLNT_BUFFERFLAGS_SILENT) return reference_.accept_silence(frames, loopback_channels_, time_stamp);
    reference_.accept({reinterpret_cast<const float*>(data), size_t{frames} * loopback_channels_}, time_stamp);
}

void loopback_capture::fail(const char* message) {
    qel_log(log_level::err, "%s", message);
    capture_ = nullptr;
    client_ = nullptr;
    state_ = loopback_state::failed;
}

}  // namespace qel::aecnr
