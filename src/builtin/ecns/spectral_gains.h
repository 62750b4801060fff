// Learns the spectrum of the noise in the bands that are free of speech, and scales every bin by a Wiener gain.
// Touched only by the thread that processes its instance.
#pragma once

#include <array>
#include <cstdint>

#include "builtin/ecns/band_tracker.h"
#include "builtin/ecns/fft.h"
#include "builtin/ecns/pfloat16.h"
#include "builtin/vector_path.h"

namespace qel::ecns {

// Bin 0 is computed along with the others, so that the loops cover whole vectors, but nothing depends on it.
using power_spectrum = std::array<pfloat16, fft_points>;

class spectral_gains {
public:
    // Takes a spectrum from stft_analyser.
    void apply(complex_block& spectrum, int32_t gain_floor_q15);

private:
    // Each is compiled for the vector path that runs it.
    template <vector_path Path>
    void update_noise(const power_spectrum& frame_psd, const speech_verdict& verdict);
    power_spectrum noise_to_remove(const speech_verdict& verdict) const;
    template <vector_path Path>
    void scale_bins(complex_block& spectrum, const power_spectrum& frame_psd, const power_spectrum& noise,
                    int32_t gain_floor_q15);

    band_tracker bands_;
    power_spectrum noise_psd_{};
    power_spectrum speech_psd_{};  // What the gains left of the previous frame.
};

}  // namespace qel::ecns
