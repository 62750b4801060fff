/*
 * Cuts a stream into frames that overlap by one hop, transforms them, and adds the inverse
 * transforms back together. The sine window is applied on both ways, and its squares one hop apart
 * add up to 1, so an unchanged spectrum gives back the input one hop late, up to rounding. History
 * and overlap carry over between calls, so a stream must keep one hop length.
 */
#include "builtin/ecns/stft.h"

#include <cmath>
#include <numbers>

#include "builtin/ecns/fixed_point.h"
#include "builtin/vector_path.h"

namespace qel::ecns {
namespace {

constexpr int window_bits = 10;

// The shorter window ends in zeros, so that the loops have one length.
using sine_window = std::array<int16_t, 2 * long_hop>;

consteval sine_window make_sine_window(int length) {
    return tabulate<int16_t, 2 * long_hop>([length](int k) {
        return k < length ? std::round((1 << window_bits) * std::sin(std::numbers::pi * k / length)) : 0;
    });
}

constexpr sine_window ecns_sine_window_320 = make_sine_window(2 * long_hop);
constexpr sine_window ecns_sine_window_294 = make_sine_window(2 * short_hop);

const sine_window& window_for(size_t hop) {
    return hop == short_hop ? ecns_sine_window_294 : ecns_sine_window_320;
}

void ecns_analysis_window(const std::array<int16_t, 2 * long_hop>& frame, const sine_window& window_q10,
                          complex_block& block) {
    // A sample of 2^15 times 2^10, shifted by 4, reaches 2^29 and fits 32 bits.
    constexpr int prescale = block_exponent - window_bits;
    for (size_t n = 0; n < long_hop; ++n) {
        block.re[n] = (frame[2 * n] * window_q10[2 * n]) << prescale;
        block.im[n] = (frame[2 * n + 1] * window_q10[2 * n + 1]) << prescale;
    }
    // The caller's block may hold old or uninitialised values.
    std::fill(block.re.begin() + long_hop, block.re.end(), 0);
    std::fill(block.im.begin() + long_hop, block.im.end(), 0);
}

void ecns_synthesis_window(const complex_block& block, const sine_window& window_q10, int shift,
                           std::array<int32_t, 2 * long_hop>& frame) {
    for (size_t n = 0; n < long_hop; ++n) {
        // Shifting before the product keeps it within 32 bits, at the cost of the lowest bits.
        frame[2 * n] = ((block.re[n] >> window_bits) * window_q10[2 * n]) >> shift;
        frame[2 * n + 1] = ((block.im[n] >> window_bits) * window_q10[2 * n + 1]) >> shift;
    }
}

}  // namespace

void stft_analyser::prime(std::span<const int16_t> hop) {
    std::ranges::copy(hop, history_.begin());
}

void stft_analyser::analyse(std::span<const int16_t> hop, complex_block& spectrum) {
    std::array<int16_t, 2 * long_hop> frame{};
    std::ranges::copy(history_, frame.begin());
    // With a hop of 147, this overwrites the unused history elements 147 to 159, and the frame
    // stays zero from 294 on.
    std::ranges::copy(hop, frame.begin() + hop.size());
    // Must follow the copy of the history, which it overwrites.
    prime(hop);
    run_vectorised([&] { ecns_analysis_window(frame, window_for(hop.size()), spectrum); });
    ecns_real_fft(spectrum);
}

void stft_synthesiser::synthesise(complex_block& spectrum, std::span<int16_t> hop) {
    const int shift = block_exponent - ecns_real_ifft(spectrum);
    run_vectorised([&] {
        std::array<int32_t, 2 * long_hop> frame;
        ecns_synthesis_window(spectrum, window_for(hop.size()), shift, frame);
        for (size_t i = 0; i < hop.size(); ++i) {
            hop[i] = static_cast<int16_t>(sat16(overlap_[i] + frame[i]));
            // The second half waits here for the next frame's first half.
            overlap_[i] = static_cast<int16_t>(sat16(frame[hop.size() + i]));
        }
    });
}

}  // namespace qel::ecns
