#include "builtin/equaliser/biquad_cascade.h"

#include <cmath>

#include "builtin/denormal_guard.h"

namespace qel::eq {
namespace {

constexpr int lane_count = band_count / 2;
constexpr int lag = band_count - 1;  // The steps that a sample takes from the first band to the last.
constexpr int length = block_length;

}  // namespace

biquad_cascade::band_group::band_group(const eq_params& params, int first_band)
    : band(lane_integers{0, 2, 4, 6} + first_band) {
    for (int lane = 0; lane < lane_count; ++lane) {
        const biquad design = eq_design_biquad(params[band[lane]]);
        b0[lane] = design.b0;
        b1[lane] = design.b1;
        b2[lane] = design.b2;
        a1[lane] = design.a1;
        a2[lane] = design.a2;
    }
}

inline void biquad_cascade::band_group::biquad_tdf2_step(lanes x) {
    y = s1 + b0 * x;
    s1 = (b1 * x + s2) - a1 * y;
    s2 = b2 * x - a2 * y;
}

// A band that the block has not reached yet, or has already left, keeps its states.
inline void biquad_cascade::band_group::step_if_in_block(lanes x, int step) {
    const lanes old_s1 = s1, old_s2 = s2;
    biquad_tdf2_step(x);
    const lane_integers position = step - band;
    const lane_integers in_block = position >= 0 && position < length;
    s1 = in_block ? s1 : old_s1;
    s2 = in_block ? s2 : old_s2;
}

// Some settings within range make a band diverge, and it would otherwise give NaNs for good.
void biquad_cascade::band_group::clear_overflowed_states() {
    for (int lane = 0; lane < lane_count; ++lane) {
        if (!std::isfinite(s1[lane])) s1[lane] = 0;
        if (!std::isfinite(s2[lane])) s2[lane] = 0;
    }
}

biquad_cascade::biquad_cascade(const eq_params& params) : even_(params, 0), odd_(params, 1) {}

// Moves the line on by one step: a sample enters the first band, and an earlier one leaves the last.
template <bool LineIsFull>
inline float biquad_cascade::advance(float sample, int step) {
    const lanes into_odd = even_.y;
    lanes into_even = __builtin_shufflevector(odd_.y, odd_.y, 0, 0, 1, 2);
    into_even[0] = sample;
    if constexpr (LineIsFull) {
        even_.biquad_tdf2_step(into_even);
        odd_.biquad_tdf2_step(into_odd);
    } else {
        even_.step_if_in_block(into_even, step);
        odd_.step_if_in_block(into_odd, step);
    }
    return odd_.y[lane_count - 1];
}

// What the guard discards lies some 750 dB below full scale.
void biquad_cascade::eq_run_cascade(std::span<float, block_length> block) {
    const denormal_guard guard;
    biquad_cascade line = *this;  // The block cannot overlap a local copy, which may therefore stay in registers.
    int step = 0;
    for (; step < lag; ++step) line.advance<false>(block[step], step);
    for (; step < length; ++step) block[step - lag] = line.advance<true>(block[step], step);
    for (; step < length + lag; ++step) block[step - lag] = line.advance<false>(0, step);
    *this = line;
    even_.clear_overflowed_states();
    odd_.clear_overflowed_states();
}

}  // namespace qel::eq
