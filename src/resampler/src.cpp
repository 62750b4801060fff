#include "resampler/src.h"

#include <speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace qel_src {
namespace {

// The cheapest filter that is flat to 80 % of the lower Nyquist frequency and keeps aliases 80 dB down.
constexpr int quality = 3;

struct side {
    side(float rate, int32_t frames) : rate_hz(std::max(std::lround(rate), 0L)), block_frames(std::max(frames, 0)) {}

    uint32_t rate_hz;
    uint32_t block_frames;
};

}  // namespace

class SRC::direction {
public:
    direction(side from, side to) : from_(from), to_(to) {
        if (!copies()) filter_.reset(speex_resampler_init(1, from.rate_hz, to.rate_hz, quality, nullptr));
    }

    // Takes null for a direction that could not be allocated.
    static int32_t process(direction* self, const float* in, int32_t in_frames, float* out, int32_t* out_frames) {
        *out_frames = 0;
        if (!self || !(self->filter_ || self->copies())) return RESAMPLER_ERR_BAD_STATE;
        if (static_cast<uint32_t>(in_frames) > self->from_.block_frames) return RESAMPLER_ERR_INVALID_ARG;
        *out_frames = static_cast<int32_t>(self->convert(in, in_frames, out));
        return RESAMPLER_ERR_SUCCESS;
    }

private:
    bool copies() const { return from_.rate_hz == to_.rate_hz; }

    uint32_t convert(const float* in, uint32_t in_frames, float* out) {
        uint32_t out_frames = to_.block_frames;
        if (copies()) return std::copy_n(in, std::min(in_frames, out_frames), out) - out;
        speex_resampler_process_float(filter_.get(), 0, in, &in_frames, out, &out_frames);
        return out_frames;
    }

    const side from_;
    const side to_;
    std::unique_ptr<SpeexResamplerState, decltype(&speex_resampler_destroy)> filter_{nullptr, speex_resampler_destroy};
};

SRC::SRC(float in_rate, int32_t in_frames, float out_rate, int32_t out_frames) noexcept
    : forward_(new (std::nothrow) direction({in_rate, in_frames}, {out_rate, out_frames})),
      backward_(new (std::nothrow) direction({out_rate, out_frames}, {in_rate, in_frames})) {}

SRC::~SRC() = default;

int32_t SRC::input_resample_process_2(float* in, int32_t in_frames, float* out, int32_t* out_frames) noexcept {
    return direction::process(forward_.get(), in, in_frames, out, out_frames);
}

int32_t SRC::output_resample_process_2(float* in, int32_t in_frames, float* out, int32_t* out_frames) noexcept {
    return direction::process(backward_.get(), in, in_frames, out, out_frames);
}

}  // namespace qel_src
