// The way back to 16 bits of the plain gain control and the plain equaliser.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qel::test {

// The half is added in double precision, where the sum is exact.
inline int16_t plain_rounding(float value) {
    if (std::isnan(value)) return 0;
    const double limited = std::clamp(value * 32768, -32768.0f, 32767.0f);
    return static_cast<int16_t>(limited + std::copysign(0.5, limited));
}

}  // namespace qel::test
