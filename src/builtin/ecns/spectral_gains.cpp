#include "builtin/ecns/spectral_gains.h"

#include "builtin/ecns/fixed_point.h"
#include "builtin/ecns/stft.h"
#include "builtin/vector_path.h"

namespace qel::ecns {
namespace {

constexpr std::array<size_t, band_count + 1> ns_band_edges{1, 24, 48, 72, 104, 140, 168, 256};

// The speech scores from which a frame is taken to be speech with rising confidence.
constexpr int32_t possible_speech = 7;
constexpr int32_t likely_speech = 15;
constexpr int32_t certain_speech = 21;

constexpr int32_t over_subtract_q13 = 9830;          // 1.2
constexpr int32_t speech_noise_scale_q15 = 24576;    // 0.75
constexpr int32_t doubtful_noise_scale_q15 = 28672;  // 0.875
constexpr int32_t dd_weight_q15 = 31130;             // 0.95
constexpr size_t lowest_speech_bin = 5;

// The likelier speech is, the more slowly the noise is learnt.
int32_t noise_smooth_q15(int32_t speech_score) {
    if (speech_score < possible_speech) return 26214;  // 0.8
    if (speech_score <= likely_speech) return 31785;   // 0.97
    return 32637;                                      // 0.996
}

template <vector_path Path>
power_spectrum power_of(const complex_block& spectrum) {
    constexpr int32_t offset = 2 * (block_exponent - 6);
    power_spectrum psd;
    for (size_t k = 0; k < fft_points; ++k) {
        const int64_t re = spectrum.re[k], im = spectrum.im[k];
        psd[k] = pfloat16_from_i64_exp<Path>(static_cast<uint64_t>(re * re + im * im), offset);
    }
    return psd;
}

// The first bin of each band is left out.
template <vector_path Path>
per_band<uint64_t> band_energies(const power_spectrum& psd) {
    std::array<uint64_t, fft_points> powers;
    std::ranges::transform(psd, powers.begin(), pfloat16_to_i64<Path>);
    per_band<uint64_t> energies{};
    for (size_t b = 0; b < band_count; ++b) {
        for (size_t k = ns_band_edges[b] + 1; k < ns_band_edges[b + 1]; ++k) energies[b] += powers[k];
    }
    return energies;
}

void scale_powers(power_spectrum& psd, size_t first, size_t end, int32_t factor_q15) {
    for (size_t k = first; k < end; ++k) psd[k] = pfloat16_scale(psd[k], factor_q15, 15);
}

// The decision-directed rule: 1 - noise / expected, where the power that is expected in the bin is mostly the noise
// plus the previous frame's speech, and only a little this frame's power.
template <vector_path Path>
int32_t wiener_gain_q15(pfloat16 power, pfloat16 noise, pfloat16 previous_speech) {
    const pfloat16 predicted =
        pfloat16_from_i64<Path>(pfloat16_to_i64<Path>(noise) + pfloat16_to_i64<Path>(previous_speech));
    const pfloat16 expected = pfloat16_mix<Path>(predicted, power, dd_weight_q15);
    const int32_t noise_share_q15 = sat16((pfloat16_div<Path>(noise, expected) + 1) >> 1);
    // A share that has wrapped below zero gives no gain.
    return noise_share_q15 < 0 ? 0 : INT16_MAX - noise_share_q15;
}

// Bins 0 to 3 rise in quarters from nothing. Clearing element 0 also clears the bin at half the sample rate.
void fade_lowest_bins(complex_block& spectrum) {
    for (int32_t k = 0; k < 4; ++k) {
        spectrum.re[k] = (spectrum.re[k] * k) >> 2;
        spectrum.im[k] = (spectrum.im[k] * k) >> 2;
    }
}

}  // namespace

void spectral_gains::apply(complex_block& spectrum, int32_t gain_floor_q15) {
    run_vectorised([&]<vector_path Path>(path_constant<Path>) {
        const power_spectrum frame_psd = power_of<Path>(spectrum);
        const speech_verdict verdict = bands_.update(band_energies<Path>(frame_psd));
        update_noise<Path>(frame_psd, verdict);
        scale_bins<Path>(spectrum, frame_psd, noise_to_remove(verdict), gain_floor_q15);
        fade_lowest_bins(spectrum);
    });
}

template <vector_path Path>
void spectral_gains::update_noise(const power_spectrum& frame_psd, const speech_verdict& verdict) {
    if (verdict.speech_score >= certain_speech) return;
    const int32_t smoothing_q15 = noise_smooth_q15(verdict.speech_score);
    for (size_t b = 0; b < band_count; ++b) {
        if (verdict.is_speech[b]) continue;
        for (size_t k = ns_band_edges[b]; k < ns_band_edges[b + 1]; ++k) {
            noise_psd_[k] = pfloat16_mix<Path>(noise_psd_[k], frame_psd[k], smoothing_q15);
        }
    }
}

// More than the estimate where there is only noise, and less where speech would suffer.
power_spectrum spectral_gains::noise_to_remove(const speech_verdict& verdict) const {
    power_spectrum noise;
    for (size_t k = 0; k < fft_points; ++k) noise[k] = pfloat16_scale(noise_psd_[k], over_subtract_q13, 13);
    if (verdict.speech_score >= certain_speech) {
        scale_powers(noise, lowest_speech_bin, fft_points, speech_noise_scale_q15);
    } else if (verdict.speech_score >= possible_speech) {
        const int32_t factor_q15 =
            verdict.speech_score >= likely_speech ? speech_noise_scale_q15 : doubtful_noise_scale_q15;
        for (size_t b = 1; b < band_count; ++b) {
            if (verdict.is_speech[b]) scale_powers(noise, ns_band_edges[b], ns_band_edges[b + 1], factor_q15);
        }
    }
    return noise;
}

template <vector_path Path>
void spectral_gains::scale_bins(complex_block& spectrum, const power_spectrum& frame_psd, const power_spectrum& noise,
                                int32_t gain_floor_q15) {
    for (size_t k = 0; k < fft_points; ++k) {
        const int32_t gain_q15 =
            std::max(wiener_gain_q15<Path>(frame_psd[k], noise[k], speech_psd_[k]), gain_floor_q15);
        speech_psd_[k] = pfloat16_scale(pfloat16_scale(frame_psd[k], gain_q15, 15), gain_q15, 15);
        spectrum.re[k] = mul_q15(spectrum.re[k], gain_q15);
        spectrum.im[k] = mul_q15(spectrum.im[k], gain_q15);
    }
}

}  // namespace qel::ecns
