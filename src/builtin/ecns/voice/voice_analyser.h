// Turns blocks of 10 ms into log-power spectra at the voice detector's own rate: 16 kHz, or 14.7 kHz for a stream at
// 44.1 kHz. Used by one instance's thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "builtin/ecns/stft.h"
#include "builtin/ecns/voice/decimator.h"

namespace qel::ecns {

class voice_analyser {
public:
    // The samples in a block, or 0 at a rate that is not supported.
    static constexpr size_t block_length(uint32_t sample_rate) {
        return sample_rate == 16000 || sample_rate == 44100 || sample_rate == 48000 ? sample_rate / 100 : 0;
    }

    // Takes a stream's first block, which is only half a frame.
    void prime(std::span<const int16_t> block);

    // The spectrum of the previous block followed by this one.
    void analyse(std::span<const int16_t> block, std::span<int16_t, bin_count> log_power_q9);

private:
    std::span<const int16_t> to_detector_rate(std::span<const int16_t> block);

    decimator decimator_;
    std::array<int16_t, long_hop> vad_hop_{};
    stft_analyser stft_;
    complex_block spectrum_{};
};

}  // namespace qel::ecns
