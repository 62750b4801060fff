#include "builtin/equaliser/biquad_design.h"

#include <cmath>
#include <numbers>

namespace qel::eq {
namespace {

biquad normalised(const biquad& raw, float a0) {
    return {raw.b0 / a0, raw.b1 / a0, raw.b2 / a0, raw.a1 / a0, raw.a2 / a0};
}

// A low-pass and a high-pass differ only in their numerators.
biquad pass_filter(float b0_and_b2, float b1, float cos_w0, float alpha) {
    return normalised({b0_and_b2, b1, b0_and_b2, -2 * cos_w0, 1 - alpha}, 1 + alpha);
}

biquad peaking_filter(float gain_db, float cos_w0, float alpha) {
    const auto a = static_cast<float>(std::pow(10.0, double{gain_db / 40}));
    return normalised({1 + alpha * a, -2 * cos_w0, 1 - alpha * a, -2 * cos_w0, 1 - alpha / a}, 1 + alpha / a);
}

}  // namespace

// The sine, the cosine and the power are taken in double precision and rounded to float at once, which hides the
// last-bit differences between run times.
biquad eq_design_biquad(const band_params& band) {
    const auto w0 = static_cast<float>(2 * std::numbers::pi * band.center_freq_hz / sample_rate_hz);
    const auto cos_w0 = static_cast<float>(std::cos(double{w0}));
    const float alpha = static_cast<float>(std::sin(double{w0})) / (2 * band.q);
    switch (band.type) {
        case filter_type::low_pass: return pass_filter((1 - cos_w0) / 2, 1 - cos_w0, cos_w0, alpha);
        case filter_type::high_pass: return pass_filter((1 + cos_w0) / 2, -(1 + cos_w0), cos_w0, alpha);
        case filter_type::peaking: return peaking_filter(band.gain_db, cos_w0, alpha);
        case filter_type::bypass: break;
    }
    return {};
}

}  // namespace qel::eq
