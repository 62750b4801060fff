#include "builtin/equaliser/eq_instance.h"

#include <array>

#include "builtin/float_samples.h"
#include "builtin/vector_path.h"

namespace qel::eq {

void eq_instance::set(parameter which, float value) {
    band_params& band = band_params_[which.band];
    switch (which.field) {
        case band_field::type: band.type = static_cast<filter_type>(static_cast<int>(value)); break;
        case band_field::gain: band.gain_db = value; break;
        case band_field::center_freq: band.center_freq_hz = value; break;
        case band_field::q: band.q = value; break;
    }
    cascade_ = biquad_cascade(band_params_);
}

float eq_instance::get(parameter which) const {
    const band_params& band = band_params_[which.band];
    switch (which.field) {
        case band_field::type: return static_cast<float>(band.type);
        case band_field::gain: return band.gain_db;
        case band_field::center_freq: return band.center_freq_hz;
        case band_field::q: break;
    }
    return band.q;
}

void eq_instance::process(std::span<const int16_t, block_length> input, sample_block output) {
    run_vectorised([&] {
        std::array<float, block_length> frame;
        for (size_t n = 0; n < block_length; ++n) frame[n] = input[n] / full_scale;
        cascade_.eq_run_cascade(frame);
        for (size_t n = 0; n < block_length; ++n) output[n] = to_sample(frame[n]);
    });
}

}  // namespace qel::eq
