// The shared memory in which the pre-processing effect publishes the latest period of an endpoint's microphones for the
// echo-cancelling effect. It is written and read on real-time threads, with no lock in common, and others may have made
// it: neither side trusts its size or its header.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "platform/handles.h"
#include "platform/media_type.h"

namespace qel {

// Interleaved float samples follow at once, and so are not aligned.
#pragma pack(push, 1)
struct capture_efx_raw_block {
    WAVEFORMATEX format;
    uint32_t frames;
};
#pragma pack(pop)
static_assert(sizeof(capture_efx_raw_block) == 22);

class capture_block {
public:
    // Makes the endpoint's block with room for 200 ms, or joins the one that exists. Both log why they give nothing.
    static std::optional<capture_block> create(IMMDevice& device, const WAVEFORMATEX& format);
    static std::optional<capture_block> open(IMMDevice& device);

    // A period that the block has no room for leaves the block as it is, since what it holds may be another
    // instance's period.
    void publish(const WAVEFORMATEX& format, std::span<const float> samples);
    void withdraw();

    // A copy, which stays as it was checked.
    capture_efx_raw_block header() const;
    // False when the block is too small to hold that many samples.
    bool holds(size_t samples) const { return samples * sizeof(float) <= payload_.size(); }
    void read(size_t first_sample, std::span<float> samples) const;

private:
    capture_block(unique_handle mapping, unique_view view);

    void write_header(const WAVEFORMATEX& format, uint32_t frames);

    unique_handle mapping_;
    unique_view view_;
    std::span<std::byte> payload_;
};

}  // namespace qel
