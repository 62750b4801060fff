// One equaliser: its parameters, and the filters that follow from them. One thread at a time.
#pragma once

#include <cstdint>
#include <span>

#include "builtin/equaliser/biquad_cascade.h"
#include "builtin/equaliser/eq_params.h"

namespace qel::eq {

using sample_block = std::span<int16_t, block_length>;

class eq_instance {
public:
    // Takes a value within its range. All bands are designed anew and start from silence, even if nothing changed.
    void set(parameter which, float value);
    float get(parameter which) const;

    // The input and the output may be the same block.
    void process(std::span<const int16_t, block_length> input, sample_block output);

private:
    eq_params band_params_ = default_params;
    biquad_cascade cascade_{band_params_};
};

}  // namespace qel::eq
