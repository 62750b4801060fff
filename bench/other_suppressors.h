// The two open noise suppressors that ours is timed against, each with nothing but its suppression switched on.
// Debian has them only as native libraries.
#pragma once

#include <cstdint>

#include "bench/harness.h"

namespace qel::bench {

contender speexdsp_denoiser(const clip& speech, uint32_t rate_hz);
contender webrtc_suppressor(const clip& speech, uint32_t rate_hz);

}  // namespace qel::bench
