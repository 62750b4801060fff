// Eight biquads in series, in transposed direct form II. One thread at a time.
//
// A band needs the output of the band before it, so the eight cannot work on one sample at once. They work as an
// assembly line instead: at step n, band k has sample n - k. Each band still does the very sums of the plain cascade,
// and the line is filled and emptied within each block, so there is neither a changed bit nor a delay.
#pragma once

#include <cstdint>
#include <span>

#include "builtin/equaliser/biquad_design.h"

namespace qel::eq {

inline constexpr size_t block_length = 480;

class biquad_cascade {
public:
    // Starts from silence.
    explicit biquad_cascade(const eq_params& params);

    // Filters a block in place.
    void eq_run_cascade(std::span<float, block_length> block);

private:
    // Four values side by side, which every x86-64 processor works on at once.
    using lanes = float __attribute__((vector_size(16)));
    using lane_integers = int32_t __attribute__((vector_size(16)));

    // Every other band. Split so, the odd bands take the even bands' outputs lane for lane.
    struct band_group {
        band_group(const eq_params& params, int first_band);
        void biquad_tdf2_step(lanes x);
        void step_if_in_block(lanes x, int step);
        void clear_overflowed_states();

        lane_integers band;
        lanes b0{}, b1{}, b2{}, a1{}, a2{};
        lanes s1{}, s2{};
        lanes y{};  // The latest outputs.
    };

    template <bool LineIsFull>
    float advance(float sample, int step);

    band_group even_;
    band_group odd_;
};

}  // namespace qel::eq
