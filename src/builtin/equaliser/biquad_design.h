// The second-order filter that a band's parameters ask for, by the formulas of the Audio EQ Cookbook. Any thread.
#pragma once

#include "builtin/equaliser/eq_params.h"

namespace qel::eq {

// H(z) = (b0 + b1/z + b2/z^2) / (1 + a1/z + a2/z^2). The default passes its input unchanged.
struct biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

biquad eq_design_biquad(const band_params& band);

}  // namespace qel::eq
