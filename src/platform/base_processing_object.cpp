/*
 * Answers the engine's format questions and takes a processing object through locking and
 * unlocking. Both format queries share one path, which accepts a float format that matches the
 * opposite side and otherwise proposes one near that side's. Locking checks the two connections by
 * the same tests, lets the derived class prepare, and then records the stream. The object must be
 * initialised before it can be locked, and the configuration lock serialises locking and
 * unlocking.
 */
#include "platform/base_processing_object.h"

#include <algorithm>
#include <cmath>

namespace qel {
namespace {

// The rate and channel count within the engine's limits that are nearest to those of `format`.
stream_format nearest_format(const UNCOMPRESSEDAUDIOFORMAT& format) {
    // A rate of 500000 becomes 384000 and one of 5 becomes 10. fmax returns its other argument for
    // a NaN, so that becomes 10 too and the integer conversion stays defined.
    const float rate = std::fmin(std::fmax(format.fFramesPerSecond, AUDIO_MIN_FRAMERATE), AUDIO_MAX_FRAMERATE);
    return {static_cast<uint32_t>(rate), nearest_channel_count(format.dwSamplesPerFrame)};
}

// A NaN rate fails both comparisons and is refused.
bool is_usable(const UNCOMPRESSEDAUDIOFORMAT& format) {
    return is_float32(format) && format.fFramesPerSecond >= AUDIO_MIN_FRAMERATE &&
           format.fFramesPerSecond <= AUDIO_MAX_FRAMERATE && format.dwSamplesPerFrame >= AUDIO_MIN_CHANNELS &&
           format.dwSamplesPerFrame <= AUDIO_MAX_CHANNELS;
}

// The channel mask and the format type are left out, so two sides that differ only in speaker
// layout still match. Rates must be exactly equal.
bool have_same_shape(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b) {
    return a.dwSamplesPerFrame == b.dwSamplesPerFrame && a.fFramesPerSecond == b.fFramesPerSecond &&
           a.dwBytesPerSampleContainer == b.dwBytesPerSampleContainer &&
           a.dwValidBitsPerSample == b.dwValidBitsPerSample;
}

HRESULT answer_format(IAudioMediaType* opposite, IAudioMediaType* requested, IAudioMediaType** supported) {
    if (!requested || !supported) return E_POINTER;
    UNCOMPRESSEDAUDIOFORMAT wanted{};
    if (const HRESULT hr = requested->GetUncompressedAudioFormat(&wanted); FAILED(hr)) return hr;
    // Without an opposite side the request is compared with itself, so only is_usable can turn it
    // down.
    UNCOMPRESSEDAUDIOFORMAT other_side = wanted;
    if (const HRESULT hr = opposite ? opposite->GetUncompressedAudioFormat(&other_side) : S_OK; FAILED(hr)) return hr;

    if (is_usable(wanted) && have_same_shape(wanted, other_side)) return accept_format(requested, supported);
    // The proposal follows the opposite side, since both must agree: asked for 44100 Hz against
    // 48000 Hz, it offers 48000.
    return propose_format(nearest_format(other_side), supported, other_side.dwChannelMask);
}

HRESULT describe_stream(const APO_CONNECTION_DESCRIPTOR* input, const APO_CONNECTION_DESCRIPTOR* output,
                        locked_stream& stream) {
    if (!input || !output || !input->pFormat || !output->pFormat) return E_POINTER;
    UNCOMPRESSEDAUDIOFORMAT in{}, out{};
    if (const HRESULT hr = input->pFormat->GetUncompressedAudioFormat(&in); FAILED(hr)) return hr;
    if (const HRESULT hr = output->pFormat->GetUncompressedAudioFormat(&out); FAILED(hr)) return hr;
    const WAVEFORMATEX* wave = output->pFormat->GetAudioFormat();

    if (!wave || !is_usable(in) || !is_usable(out) || !have_same_shape(in, out))
        return APOERR_INVALID_CONNECTION_FORMAT;
    // A zero address stands for no buffer given, so two zeros are not an overlap.
    if (input->pBuffer && input->pBuffer == output->pBuffer) return APOERR_BUFFERS_OVERLAP;
    // CalcOutputFrames returns its argument, so the output must have room for as many frames as
    // the input can bring. 480 in and 441 out is refused.
    if (output->u32MaxFrameCount < input->u32MaxFrameCount) return APOERR_INVALID_OUTPUT_MAXFRAMECOUNT;
    stream = {nearest_format(out), input->u32MaxFrameCount, *wave};
    return S_OK;
}

}  // namespace

HRESULT base_processing_object::GetLatency(HNSTIME* time) {
    if (!time) return E_POINTER;
    *time = 0;
    return S_OK;
}

HRESULT base_processing_object::GetRegistrationProperties(APO_REG_PROPERTIES** properties) {
    if (!properties) return E_POINTER;
    *properties = nullptr;
    return guarded([&] {
        *properties = allocate_task_array<APO_REG_PROPERTIES>(1).data();
        **properties = registration_;
    });
}

HRESULT base_processing_object::IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                       IAudioMediaType** supported) {
    return answer_format(opposite, requested, supported);
}

HRESULT base_processing_object::IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                        IAudioMediaType** supported) {
    return answer_format(opposite, requested, supported);
}

HRESULT base_processing_object::GetInputChannelCount(UINT32* count) {
    if (!count) return E_POINTER;
    // Once initialised but not yet locked, the answer is the channel count of a default stream_;
    // after an unlock it is that of the last lock.
    if (!initialized_) return APOERR_NOT_INITIALIZED;
    *count = stream_.format.channels;
    return S_OK;
}

HRESULT base_processing_object::LockForProcess(UINT32 input_count, APO_CONNECTION_DESCRIPTOR** inputs,
                                               UINT32 output_count, APO_CONNECTION_DESCRIPTOR** outputs) {
    if (!inputs || !outputs) return E_POINTER;
    // Taken before the state is tested, so two threads cannot both find the object unlocked and go
    // on to prepare it.
    const std::lock_guard lock(configuration_lock_);
    if (!initialized_) return APOERR_NOT_INITIALIZED;
    if (locked_) return APOERR_APO_LOCKED;
    if (input_count != 1 || output_count != 1) return APOERR_NUM_CONNECTIONS_INVALID;

    // Filled in locally, so a refused connection leaves stream_ and the derived class as they
    // were.
    locked_stream stream;
    if (const HRESULT hr = describe_stream(inputs[0], outputs[0], stream); FAILED(hr)) return hr;
    // Preparation comes before locked_ is set, so whoever sees is_locked() return true finds the
    // stream recorded and prepared. During this call stream() still returns the previous stream;
    // the new one is the argument.
    prepare_stream(stream);
    stream_ = stream;
    locked_ = true;
    return S_OK;
}

HRESULT base_processing_object::UnlockForProcess() {
    const std::lock_guard lock(configuration_lock_);
    // The exchange reads and clears the flag in one step, so a second unlock gets the error.
    // stream_ keeps its values.
    return locked_.exchange(false) ? S_OK : APOERR_ALREADY_UNLOCKED;
}

}  // namespace qel
