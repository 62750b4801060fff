// The equaliser as a textbook has it, one sample through one band at a time. The tests hold the real one's output
// against it, and the benchmark its speed.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "builtin/equaliser/biquad_design.h"
#include "builtin/plain_rounding.h"

namespace qel::test {

class plain_equaliser {
public:
    explicit plain_equaliser(const eq::eq_params& params) {
        for (size_t band = 0; band < eq::band_count; ++band) sections_[band] = {eq::eq_design_biquad(params[band])};
    }

    int32_t process(std::span<const int16_t> input, std::span<int16_t> output) {
        for (size_t n = 0; n < input.size(); ++n) {
            float x = input[n] / 32768.0f;
            for (section& band : sections_) x = band.step(x);
            output[n] = plain_rounding(x);
        }
        for (section& band : sections_) {
            for (float* state : {&band.s1, &band.s2}) *state = std::isfinite(*state) ? *state : 0;
        }
        return 0;
    }

private:
    struct section : eq::biquad {
        float s1 = 0, s2 = 0;

        float step(float x) {
            const float y = s1 + b0 * x;
            s1 = (b1 * x + s2) - a1 * y;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    std::array<section, eq::band_count> sections_;
};

}  // namespace qel::test
