// The inner loop of the decimator and the convolutions. Keeps no state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qel::ecns {

// Wraps in 32 bits. The compiler vectorises it when the length is a multiple of 8.
template <size_t Length>
int32_t dot_product(std::span<const int16_t, Length> left, std::span<const int16_t, Length> right) {
    uint32_t sum = 0;
    for (size_t i = 0; i < Length; ++i) sum += left[i] * right[i];
    return static_cast<int32_t>(sum);
}

}  // namespace qel::ecns
