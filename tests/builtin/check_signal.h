// The signal and the checksum with which the algorithms are held against an independent model of them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qel::test {

// Eight seconds in stretches of half a second: two of digital silence, the rest noise, every third with a sawtooth.
inline std::vector<int16_t> check_signal(uint32_t rate_hz) {
    std::vector<int16_t> signal(8 * rate_hz);
    uint32_t seed = 1;
    for (uint32_t n = 0; n < signal.size(); ++n) {
        seed = seed * 1664525 + 1013904223;
        const int noise = static_cast<int>(seed >> 22) - 512;
        const int sawtooth = static_cast<int>(n % 100) * 160 - 8000;
        const uint32_t stretch = n / (rate_hz / 2);
        if (stretch != 0 && stretch != 9) signal[n] = static_cast<int16_t>(stretch % 3 == 2 ? noise + sawtooth : noise);
    }
    return signal;
}

// The CRC-32 of zlib over the little-endian samples.
inline uint32_t crc32(std::span<const int16_t> samples) {
    constexpr uint32_t polynomial = 0xEDB88320;
    uint32_t crc = ~0u;
    for (const int16_t sample : samples) {
        crc ^= static_cast<uint16_t>(sample);
        for (int bit = 0; bit < 16; ++bit) crc = (crc >> 1) ^ (crc & 1 ? polynomial : 0);
    }
    return ~crc;
}

}  // namespace qel::test
