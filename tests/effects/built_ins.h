// The built-in algorithms run directly, to hold the effects' output against.
#pragma once

#include "builtin/ecns/ecns.h"
#include "builtin/eq_driver.h"
#include "builtin/gain_control/gain_control.h"
#include "call/signals.h"

namespace qel::test {

using parameters = std::vector<std::pair<const char*, float>>;

// The settings go in before the first sample, in the order of the list, and a refused one throws.
// The signal passes through 16 bits both ways, so the result has the rounding and limiting that an
// effect's output has.
template <class Driver>
samples run_directly(Driver&& driver, const parameters& settings, std::span<const float> signal) {
    for (const auto& [name, value] : settings) require_success(driver.set(name, value));
    return to_float(driver.run(to_int16(signal)));
}

inline samples equalised(std::span<const float> signal, const parameters& settings) {
    return run_directly(eq_driver(), settings, signal);
}

inline samples gain_controlled(std::span<const float> signal, uint32_t rate_hz, const parameters& settings) {
    // The driver is a temporary, so each call starts from a new instance without history. It runs
    // in blocks of 10 ms, 480 samples at 48000 Hz.
    return run_directly(media_driver(QEL_MEDIA_LIBRARY(qel_builtin_gc), rate_hz), settings, signal);
}

inline samples suppressed(std::span<const float> signal, uint32_t rate_hz, const parameters& settings) {
    return run_directly(media_driver(QEL_MEDIA_LIBRARY(qel_builtin_ecns), rate_hz), settings, signal);
}

// One band in both forms: 6 dB more at 1 kHz, on the second microphone.
constexpr char boost_on_mic_2[] =
    R"({"mic 2": {"1000": {"def": 3}, "1001": {"def": 6}, "1002": {"def": 1000}, "1003": {"def": 2}}})";
// The values stand in the same order as in the JSON above, 3, 6, 1000 and 2; a change to one form
// needs the same change in the other.
inline const parameters boost{{"filter1_type", 3}, {"dbGain1", 6}, {"center_freq1", 1000}, {"Q1", 2}};

}  // namespace qel::test
