// The endpoint's capture block as another program sees it: it makes the block, or joins the one that exists.
#pragma once

#include <cstring>

#include "effects/effect_fixture.h"

namespace qel::test {

class capture_block_view {
public:
    static constexpr size_t frames_at = 18, samples_at = 22;

    explicit capture_block_view(const endpoint& device, DWORD size = 1 << 20)
        : mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                      (L"Global\\qel_capture_efx_raw_" + device.audio_device->id).c_str())),
          view_(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0)) {}

    stream_format format() const { return format_of(*static_cast<const WAVEFORMATEX*>(view_.get())); }

    samples period() const {
        uint32_t frames;
        std::memcpy(&frames, at(frames_at), sizeof frames);
        samples published(frames * format().channels);
        if (frames > 0) std::memcpy(published.data(), at(samples_at), published.size() * sizeof(float));
        return published;
    }

    void write_header(stream_format format, uint32_t frames) {
        std::memcpy(at(0), make_com<float_media_type>(format)->GetAudioFormat(), frames_at);
        std::memcpy(at(frames_at), &frames, sizeof frames);
    }

    void write_samples(std::span<const float> period) {
        std::memcpy(at(samples_at), period.data(), period.size_bytes());
    }

private:
    BYTE* at(size_t offset) const { return static_cast<BYTE*>(view_.get()) + offset; }

    unique_handle mapping_;
    unique_view view_;
};

}  // namespace qel::test
