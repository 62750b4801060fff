// One channel's noise suppression, with all of its state. Touched only by the calls on its handle, one at a time.
//
//   block -+-> suppressor, hop by hop -> start-up attenuation -> output
//          +-> voice detector, for two seconds ---^ ends it
#pragma once

#include <cstdint>
#include <span>

#include "builtin/ecns/framing.h"
#include "builtin/ecns/noise_suppressor.h"
#include "builtin/ecns/parameters.h"
#include "builtin/ecns/startup_ramp.h"
#include "builtin/ecns/voice/voice_detector.h"

namespace qel::ecns {

class ecns_instance {
public:
    ecns_params& params() { return params_; }

    // Both blocks have the block length of the rate, and may be the same. An unsupported rate gives silence.
    void process(std::span<const int16_t> input, std::span<int16_t> output, uint32_t sample_rate);

private:
    void follow_mute_flag();
    void process_hop(std::span<const int16_t> input, std::span<int16_t> output, const framing& framing);
    bool is_waiting_for_voice() const;

    ecns_params params_;
    noise_suppressor suppressor_;
    startup_ramp ramp_;
    voice_detector detector_;
};

}  // namespace qel::ecns
