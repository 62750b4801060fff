// Stream formats, and the media type through which one is proposed to the audio engine. Any thread: a media type never
// changes once it is made.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/apo_interfaces.h"
#include "platform/com.h"

namespace qel {

// The shape of a stream of interleaved 32-bit float samples.
struct stream_format {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;

    uint32_t frames_10ms() const { return sample_rate / 100; }
    bool operator==(const stream_format&) const = default;
};

inline stream_format format_of(const WAVEFORMATEX& wave) {
    return {wave.nSamplesPerSec, wave.nChannels};
}

// All zero for a media type that does not say.
stream_format format_of(IAudioMediaType& type);

bool is_float32(const UNCOMPRESSEDAUDIOFORMAT& format);

// The channel count within the engine's limits that is nearest to `channels`.
constexpr DWORD nearest_channel_count(DWORD channels) {
    return std::clamp(channels, AUDIO_MIN_CHANNELS, AUDIO_MAX_CHANNELS);
}

// Answers a format question with the format that was asked about: S_OK.
HRESULT accept_format(IAudioMediaType* requested, IAudioMediaType** supported);

// Answers a format question with a new media type of 32-bit float samples: S_FALSE, or E_OUTOFMEMORY.
HRESULT propose_format(stream_format format, IAudioMediaType** supported, DWORD channel_mask = 0);

// An immutable media type of 32-bit float samples.
class float_media_type : public implements<IAudioMediaType> {
public:
    explicit float_media_type(stream_format format, DWORD channel_mask = 0);

    HRESULT IsCompressedFormat(BOOL* compressed) override;
    HRESULT IsEqual(IAudioMediaType* other, DWORD* flags) override;
    const WAVEFORMATEX* GetAudioFormat() override { return &wave_.Format; }
    HRESULT GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) override;

private:
    WAVEFORMATEXTENSIBLE wave_{};
};

}  // namespace qel
