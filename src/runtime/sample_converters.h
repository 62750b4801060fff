// Conversions between float and 16-bit samples, and between interleaved frames and one plane for each channel.
// They keep no state, allocate nothing and may run on any thread.
//
// Full scale is 32767 in both directions. Every conversion to 16 bits saturates and turns NaN into 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace qel {

// Fills the front of `to` with all of `from`, which it must not overlap. Pieces of a fixed size become vector moves,
// whereas the system's memmove can take several times as long over a period's samples.
template <class T>
void copy_samples(std::span<T> to, std::type_identity_t<std::span<const T>> from) {
    constexpr size_t piece = 64 / sizeof(T);
    size_t i = 0;
    for (; i + piece <= from.size(); i += piece) std::memcpy(to.subspan(i, piece).data(), &from[i], piece * sizeof(T));
    std::ranges::copy(from.subspan(i), to.subspan(i, from.size() - i).begin());
}

// The converters below do likewise. Any of them can be handed to a ring's block transfer.

void int16_to_float(std::span<float> to, std::span<const int16_t> from);

// Rounds halves away from zero.
void float_to_int16(std::span<int16_t> to, std::span<const float> from);

// As float_to_int16, after dividing by the scale.
struct float_to_int16_scaled {
    float reference_scale;

    void operator()(std::span<int16_t> to, std::span<const float> from) const;
};

// These two keep the numeric value instead of scaling it.
void int16_to_float_unscaled(std::span<float> to, std::span<const int16_t> from);
void float_to_int16_truncated(std::span<int16_t> to, std::span<const float> from);

// The helpers below move the whole frames of `interleaved`, with one channel for each plane. Planes may be longer.

void planar_int16_to_float(std::span<const std::span<int16_t>> planes, std::span<float> interleaved);
void float_to_planar_int16(std::span<const float> interleaved, std::span<const std::span<int16_t>> planes);
void deinterleave_32(std::span<const float> interleaved, std::span<const std::span<float>> planes);

}  // namespace qel
