// Short-time spectra of a stream and the way back: frames of two hops under a sine window, padded with zeros to the
// length of the transform. An object is touched only by the thread that processes its stream.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "builtin/ecns/fft.h"

namespace qel::ecns {

// The two lengths that a hop may have. The window follows from the length.
constexpr size_t long_hop = 160;
constexpr size_t short_hop = 147;

// A spectrum X is 2^(block_exponent - 8) times the transform of the 16-bit samples under a window that peaks at 1.
constexpr int block_exponent = 14;

class stft_analyser {
public:
    // Makes `hop` the first half of the next frame.
    void prime(std::span<const int16_t> hop);

    // The spectrum of the previous hop followed by this one.
    void analyse(std::span<const int16_t> hop, complex_block& spectrum);

private:
    std::array<int16_t, long_hop> history_{};
};

class stft_synthesiser {
public:
    // Completes the older of the two hops that the spectrum covers. The spectrum is used up.
    void synthesise(complex_block& spectrum, std::span<int16_t> hop);

private:
    std::array<int16_t, long_hop> overlap_{};
};

}  // namespace qel::ecns
