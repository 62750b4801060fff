#include "builtin/ecns/voice/decimator.h"

#include <algorithm>

#include "builtin/ecns/fixed_point.h"
#include "builtin/ecns/voice/dot_product.h"

namespace qel::ecns {
namespace {

// Up to the centre of the symmetric filter. At 48 kHz it passes 7 kHz and is 55 dB down from 9 kHz.
constexpr std::array<int16_t, 27> ecns_decimation_taps_q12 = {-3,  -3,  6,   26,   51,   65,  50,  7,    -37,
                                                              -49, -14, 42,  68,   30,   -48, -98, -59,  54,
                                                              146, 112, -58, -240, -240, 61,  589, 1095, 1304};

// The whole filter behind three zeros: output i then starts at element 3i of the line, and the length suits vectors.
constexpr auto kernel_q12 = [] {
    std::array<int16_t, decimator::factor + decimator::tap_count> kernel{};
    std::ranges::copy(ecns_decimation_taps_q12, kernel.begin() + decimator::factor);
    std::ranges::copy(ecns_decimation_taps_q12, kernel.rbegin());
    return kernel;
}();

}  // namespace

void decimator::process(std::span<const int16_t> input, std::span<int16_t> output) {
    const std::span<const int16_t> line = line_;
    const size_t consumed = factor * output.size();
    std::ranges::copy(input.first(consumed), line_.begin() + tap_count);
    for (size_t i = 0; i < output.size(); ++i) {
        output[i] =
            sat16(dot_product(line.subspan(factor * i).first<kernel_q12.size()>(), std::span(kernel_q12)) >> 12);
    }
    std::ranges::copy(line.subspan(consumed, tap_count), line_.begin());
}

}  // namespace qel::ecns
