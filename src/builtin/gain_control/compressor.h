// A feed-forward soft-knee compressor for one channel, which follows the level of single samples. One thread at a time.
#pragma once

#include <cstdint>
#include <span>

namespace qel::gc {

// What the channels of an instance share.
struct drc_params {
    uint16_t enable = 1;  // Any other value lets the samples through.
    float threshold_db = -4;
};

class compressor {
public:
    static constexpr size_t longest_chunk = 512;

    void set_sample_rate(uint32_t rate_hz);

    // Compresses at most longest_chunk samples in place.
    void drc_process(const drc_params& params, std::span<float> samples);

    // An absurd gain or threshold makes the smoothed gain a NaN, which would outlast the setting that caused it.
    void recover_from_overflow();

private:
    void smooth(std::span<float> gains_db);

    uint32_t rate_hz_ = 0;  // What the two coefficients are for.
    float attack_coeff_ = 0;
    float release_coeff_ = 0;
    float gain_db_ = 0;
};

}  // namespace qel::gc
