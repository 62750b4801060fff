// The 512-point real transform in 32-bit fixed point, computed as a complex one of 256 points. It keeps no state, so
// any thread may call it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qel::ecns {

constexpr size_t fft_length = 512;
constexpr size_t fft_points = fft_length / 2;
constexpr size_t bin_count = fft_points + 1;

// The real and the imaginary parts lie apart so that loops over them vectorise. As a frame of samples, `re` holds the
// even ones and `im` the odd ones. As a spectrum, element k is bin k, except that im[0] holds the real bin 256.
struct complex_block {
    std::array<int32_t, fft_points> re;
    std::array<int32_t, fft_points> im;
};

// Turns a frame, no value of which exceeds 2^29, into its spectrum divided by 256.
void ecns_real_fft(complex_block& block);

// Undoes ecns_real_fft. The frame comes out shifted right by the bits returned, where it needed the headroom.
int ecns_real_ifft(complex_block& block);

}  // namespace qel::ecns
