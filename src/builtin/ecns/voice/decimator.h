// Brings 48 kHz down to 16 kHz, and 44.1 kHz to 14.7 kHz, with a low-pass filter of 53 taps. Used by one instance's
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qel::ecns {

class decimator {
public:
    static constexpr size_t factor = 3;
    static constexpr size_t tap_count = 53;
    static constexpr size_t longest_input = 480;

    // Fills the output from three times as many input samples.
    void process(std::span<const int16_t> input, std::span<int16_t> output);

private:
    // The latest samples of the previous input, oldest first, and then the current input.
    std::array<int16_t, tap_count + longest_input> line_{};
};

}  // namespace qel::ecns
