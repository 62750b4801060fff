#include "platform/media_type.h"

#include <cstring>

namespace qel {

stream_format format_of(IAudioMediaType& type) {
    const WAVEFORMATEX* wave = type.GetAudioFormat();
    return wave ? format_of(*wave) : stream_format{};
}

bool is_float32(const UNCOMPRESSEDAUDIOFORMAT& format) {
    return format.guidFormatType == ieee_float_subtype && format.dwBytesPerSampleContainer == sizeof(float) &&
           format.dwValidBitsPerSample == 32;
}

HRESULT accept_format(IAudioMediaType* requested, IAudioMediaType** supported) {
    requested->AddRef();
    *supported = requested;
    return S_OK;
}

HRESULT propose_format(stream_format format, IAudioMediaType** supported, DWORD channel_mask) {
    return guarded([&] {
        *supported = make_com<float_media_type>(format, channel_mask).Detach();
        return S_FALSE;
    });
}

float_media_type::float_media_type(stream_format format, DWORD channel_mask) {
    wave_.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave_.Format.nChannels = static_cast<WORD>(format.channels);
    wave_.Format.nSamplesPerSec = format.sample_rate;
    wave_.Format.nBlockAlign = static_cast<WORD>(format.channels * sizeof(float));
    wave_.Format.nAvgBytesPerSec = format.sample_rate * wave_.Format.nBlockAlign;
    wave_.Format.wBitsPerSample = 32;
    wave_.Format.cbSize = sizeof wave_ - sizeof wave_.Format;
    wave_.Samples.wValidBitsPerSample = 32;
    wave_.dwChannelMask = channel_mask;
    wave_.SubFormat = ieee_float_subtype;
}

HRESULT float_media_type::IsCompressedFormat(BOOL* compressed) {
    if (!compressed) return E_POINTER;
    *compressed = FALSE;
    return S_OK;
}

HRESULT float_media_type::IsEqual(IAudioMediaType* other, DWORD* flags) {
    if (!other || !flags) return E_POINTER;
    const WAVEFORMATEX* theirs = other->GetAudioFormat();
    if (!theirs) return E_INVALIDARG;

    const WAVEFORMATEX& ours = wave_.Format;
    UNCOMPRESSEDAUDIOFORMAT described{};
    const bool same_type =
        SUCCEEDED(other->GetUncompressedAudioFormat(&described)) && described.guidFormatType == ieee_float_subtype;
    const bool same_data = format_of(*theirs) == format_of(ours) && theirs->nBlockAlign == ours.nBlockAlign &&
                           theirs->wBitsPerSample == ours.wBitsPerSample;
    const bool same_tail = theirs->cbSize == ours.cbSize && std::memcmp(theirs + 1, &wave_.Samples, ours.cbSize) == 0;
    *flags = (same_type ? AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES : 0) | (same_data ? AUDIOMEDIATYPE_EQUAL_FORMAT_DATA : 0) |
             (same_tail ? AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA : 0);
    return same_type && same_data && same_tail ? S_OK : S_FALSE;
}

HRESULT float_media_type::GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) {
    if (!format) return E_POINTER;
    *format = {.guidFormatType = ieee_float_subtype,
               .dwSamplesPerFrame = wave_.Format.nChannels,
               .dwBytesPerSampleContainer = sizeof(float),
               .dwValidBitsPerSample = 32,
               .fFramesPerSecond = static_cast<float>(wave_.Format.nSamplesPerSec),
               .dwChannelMask = wave_.dwChannelMask};
    return S_OK;
}

}  // namespace qel
