#include "runtime/sample_converters.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>

// Written with SSE2, which every x86-64 processor has: the compiler vectorises neither the rounding nor the
// saturation, and these loops are most of what an effect costs beyond its algorithms.

namespace qel {
namespace {

constexpr float full_scale = 32767.0f;
constexpr size_t lanes = 4;

// The largest float below one half. Adding a whole half would carry 0.49999997 up to 1.
constexpr float nearly_half = 0x1.fffffep-2f;

// Truncates to integers that a saturating pack brings into 16 bits. Negative overflow converts to INT32_MIN by itself.
__m128i truncate(__m128 values) {
    const __m128 numbers = _mm_and_ps(values, _mm_cmpord_ps(values, values));
    return _mm_cvttps_epi32(_mm_min_ps(numbers, _mm_set1_ps(full_scale)));
}

__m128i quantise(__m128 samples) {
    const __m128 scaled = _mm_mul_ps(samples, _mm_set1_ps(full_scale));
    const __m128 sign = _mm_and_ps(scaled, _mm_set1_ps(-0.0f));
    return truncate(_mm_add_ps(scaled, _mm_or_ps(sign, _mm_set1_ps(nearly_half))));
}

// Takes the four 16-bit samples in the low half.
__m128 dequantise(__m128i samples) {
    const __m128i widened = _mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16);
    return _mm_div_ps(_mm_cvtepi32_ps(widened), _mm_set1_ps(full_scale));
}

__m128 load(std::span<const float> samples, size_t at) {
    return _mm_loadu_ps(samples.subspan(at, lanes).data());
}

__m128 load_strided(std::span<const float> samples, size_t at, size_t stride) {
    return _mm_setr_ps(samples[at], samples[at + stride], samples[at + 2 * stride], samples[at + 3 * stride]);
}

__m128i load(std::span<const int16_t> samples, size_t at) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples.subspan(at, lanes).data()));
}

void store(std::span<float> samples, size_t at, __m128 values) {
    _mm_storeu_ps(samples.subspan(at, lanes).data(), values);
}

void store(std::span<int16_t> samples, size_t at, __m128i values) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples.subspan(at, lanes).data()), _mm_packs_epi32(values, values));
}

int16_t first_lane(__m128i values) {
    return static_cast<int16_t>(_mm_cvtsi128_si32(_mm_packs_epi32(values, values)));
}

__m128 left_of(__m128 first_frames, __m128 next_frames) {
    return _mm_shuffle_ps(first_frames, next_frames, _MM_SHUFFLE(2, 0, 2, 0));
}

__m128 right_of(__m128 first_frames, __m128 next_frames) {
    return _mm_shuffle_ps(first_frames, next_frames, _MM_SHUFFLE(3, 1, 3, 1));
}

template <class Rule>
void narrow(std::span<int16_t> to, std::span<const float> from, Rule rule) {
    size_t i = 0;
    for (; i + lanes <= from.size(); i += lanes) store(to, i, rule(load(from, i)));
    for (; i < from.size(); ++i) to[i] = first_lane(rule(_mm_set1_ps(from[i])));
}

// The two stereo loops return how many frames they did, and leave the last few to the general loops.

template <class T, class Rule>
size_t split_stereo(std::span<const float> interleaved, std::span<T> left, std::span<T> right, Rule rule) {
    size_t frame = 0;
    for (; frame + lanes <= interleaved.size() / 2; frame += lanes) {
        const __m128 first = load(interleaved, 2 * frame), next = load(interleaved, 2 * frame + lanes);
        store(left, frame, rule(left_of(first, next)));
        store(right, frame, rule(right_of(first, next)));
    }
    return frame;
}

size_t join_stereo(std::span<const int16_t> left, std::span<const int16_t> right, std::span<float> interleaved) {
    size_t frame = 0;
    for (; frame + lanes <= interleaved.size() / 2; frame += lanes) {
        const __m128i frames = _mm_unpacklo_epi16(load(left, frame), load(right, frame));
        store(interleaved, 2 * frame, dequantise(frames));
        store(interleaved, 2 * frame + lanes, dequantise(_mm_unpackhi_epi64(frames, frames)));
    }
    return frame;
}

void quantise_channel(std::span<const float> interleaved, size_t channel, size_t channels, std::span<int16_t> plane) {
    size_t frame = 0;
    for (; frame + lanes <= plane.size(); frame += lanes) {
        store(plane, frame, quantise(load_strided(interleaved, frame * channels + channel, channels)));
    }
    for (; frame < plane.size(); ++frame) {
        plane[frame] = first_lane(quantise(_mm_set1_ps(interleaved[frame * channels + channel])));
    }
}

void dequantise_channel(std::span<const int16_t> plane, size_t channel, size_t channels, std::span<float> interleaved) {
    size_t frame = 0;
    for (std::array<float, lanes> values; frame + lanes <= plane.size(); frame += lanes) {
        store(values, 0, dequantise(load(plane, frame)));
        for (size_t lane = 0; lane < lanes; ++lane) interleaved[(frame + lane) * channels + channel] = values[lane];
    }
    for (; frame < plane.size(); ++frame) interleaved[frame * channels + channel] = plane[frame] / full_scale;
}

}  // namespace

void int16_to_float(std::span<float> to, std::span<const int16_t> from) {
    size_t i = 0;
    for (; i + lanes <= from.size(); i += lanes) store(to, i, dequantise(load(from, i)));
    for (; i < from.size(); ++i) to[i] = from[i] / full_scale;
}

void float_to_int16(std::span<int16_t> to, std::span<const float> from) {
    narrow(to, from, [](__m128 samples) { return quantise(samples); });
}

void float_to_int16_scaled::operator()(std::span<int16_t> to, std::span<const float> from) const {
    const __m128 scale = _mm_set1_ps(reference_scale);
    narrow(to, from, [scale](__m128 samples) { return quantise(_mm_div_ps(samples, scale)); });
}

void int16_to_float_unscaled(std::span<float> to, std::span<const int16_t> from) {
    std::ranges::copy(from, to.first(from.size()).begin());
}

void float_to_int16_truncated(std::span<int16_t> to, std::span<const float> from) {
    narrow(to, from, [](__m128 values) { return truncate(values); });
}

void planar_int16_to_float(std::span<const std::span<int16_t>> planes, std::span<float> interleaved) {
    const size_t channels = planes.size();
    if (channels == 1) return int16_to_float(interleaved, planes[0].first(interleaved.size()));
    const size_t done = channels == 2 ? join_stereo(planes[0], planes[1], interleaved) : 0;
    const auto rest = interleaved.subspan(done * channels);
    for (size_t channel = 0; channel < channels; ++channel) {
        dequantise_channel(planes[channel].subspan(done, rest.size() / channels), channel, channels, rest);
    }
}

void float_to_planar_int16(std::span<const float> interleaved, std::span<const std::span<int16_t>> planes) {
    const size_t channels = planes.size();
    if (channels == 1) return float_to_int16(planes[0], interleaved);
    const auto rule = [](__m128 samples) { return quantise(samples); };
    const size_t done = channels == 2 ? split_stereo(interleaved, planes[0], planes[1], rule) : 0;
    const auto rest = interleaved.subspan(done * channels);
    for (size_t channel = 0; channel < channels; ++channel) {
        quantise_channel(rest, channel, channels, planes[channel].subspan(done, rest.size() / channels));
    }
}

void deinterleave_32(std::span<const float> interleaved, std::span<const std::span<float>> planes) {
    const size_t channels = planes.size();
    const auto unchanged = [](__m128 samples) { return samples; };
    const size_t done = channels == 2 ? split_stereo(interleaved, planes[0], planes[1], unchanged) : 0;
    for (size_t channel = 0; channel < channels; ++channel) {
        const auto plane = planes[channel].first(interleaved.size() / channels);
        for (size_t frame = done; frame < plane.size(); ++frame) plane[frame] = interleaved[frame * channels + channel];
    }
}

}  // namespace qel
