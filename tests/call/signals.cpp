/*
 * Makes or loads float signals, rearranges their channels, and measures level and delay in what
 * comes back. The generators and the speech files give one channel at a time; interleave joins
 * such planes into frames, and channel_of takes one out again. Nothing is kept between calls, so a
 * result depends only on the arguments and, for speech, on the files beside the program.
 */
#include "call/signals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <random>

#include "platform/scratch_folder.h"

namespace qel::test {
namespace {

samples speech(const char* talker, uint32_t rate_hz) {
    // The inner brackets build a std::string first, so that the talker can be joined to it: "far"
    // at 16000 Hz gives far_16000.f32.
    return read_samples(program_folder() / (talker + ('_' + std::to_string(rate_hz)) + ".f32"));
}

}  // namespace

samples tone(double frequency_hz, float amplitude, uint32_t rate_hz, size_t frames) {
    samples signal(frames);
    for (size_t n = 0; n < frames; ++n) {
        signal[n] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency_hz * n / rate_hz));
    }
    return signal;
}

samples noise(float amplitude, size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    samples signal(count);
    // The generator's 32 bits over 2^31 run from 0 to 2, and less 1 from -1 to 1. The standard
    // fixes the sequence of mt19937 but not that of its distributions, so none is used.
    std::ranges::generate(signal, [&] { return amplitude * (static_cast<float>(random()) / 0x1p31f - 1.0f); });
    return signal;
}

samples far_end_speech(uint32_t rate_hz) {
    return speech("far", rate_hz);
}

samples near_end_speech(uint32_t rate_hz) {
    return speech("near", rate_hz);
}

samples through_room(std::span<const float> played, uint32_t rate_hz) {
    constexpr struct {
        double delay_ms;
        float gain;
    } paths[] = {{5, 0.5f}, {8.3, -0.25f}, {13.1, 0.15f}, {19.7, -0.1f}, {27.9, 0.06f}, {36.2, -0.03f}, {45, 0.02f}};
    samples heard(played.size());
    for (const auto& path : paths) {
        // Fractions of a sample are dropped: 8.3 ms at 16000 Hz is 132.8, so 132. What would
        // arrive after the end of the signal is lost.
        const auto delay = static_cast<size_t>(path.delay_ms * rate_hz / 1000);
        for (size_t n = delay; n < heard.size(); ++n) heard[n] += path.gain * played[n - delay];
    }
    return heard;
}

samples interleave(const std::vector<samples>& planes) {
    // Needs at least one plane, and none shorter than the first. With two planes, sample 5 is
    // planes[1][2].
    samples interleaved(planes.size() * planes[0].size());
    for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = planes[i % planes.size()][i / planes.size()];
    return interleaved;
}

samples on_every_channel(const samples& plane, uint32_t channels) {
    return interleave(std::vector(channels, plane));
}

samples channel_of(std::span<const float> interleaved, uint32_t channels, uint32_t channel) {
    samples plane;
    for (size_t i = channel; i < interleaved.size(); i += channels) plane.push_back(interleaved[i]);
    return plane;
}

samples mixed(samples first, std::span<const float> second) {
    for (size_t n = 0; n < std::min(first.size(), second.size()); ++n) first[n] += second[n];
    return first;
}

std::vector<int16_t> to_int16(std::span<const float> signal) {
    std::vector<int16_t> converted;
    for (const float sample : signal) {
        // The limits come before the cast, which is undefined for a value out of range: 1.2 would
        // be 39320 and becomes 32767.
        converted.push_back(static_cast<int16_t>(std::clamp(std::round(sample * 32767.0f), -32768.0f, 32767.0f)));
    }
    return converted;
}

samples to_float(std::span<const int16_t> signal) {
    samples converted;
    for (const int16_t sample : signal) converted.push_back(sample / 32767.0f);
    return converted;
}

double level_db(std::span<const float> signal) {
    constexpr double silence = 1e-20;
    // The tiny start value keeps the logarithm finite for silence, and being a double it makes the
    // sum one too. 480 zeros give about -227 dB.
    const double energy = std::inner_product(signal.begin(), signal.end(), signal.begin(), silence);
    return 10 * std::log10(energy / signal.size());
}

size_t lag_of(std::span<const float> late, std::span<const float> early, size_t limit) {
    // Leaves room for the largest shift, so `late` must have at least `limit` samples. With 100
    // samples in each and a limit of 20, 80 are compared, and at shift 20 they end exactly where
    // `late` does.
    const auto compared = early.first(std::min(early.size(), late.size() - limit));
    std::vector<double> likeness;
    for (size_t lag = 0; lag <= limit; ++lag) {
        likeness.push_back(std::inner_product(compared.begin(), compared.end(), late.begin() + lag, 0.0));
    }
    // Of equal maxima the first is taken, so the smallest shift wins.
    return std::ranges::max_element(likeness) - likeness.begin();
}

samples read_samples(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < sizeof(float)) throw std::runtime_error("no samples in " + path.string());
    // Bytes after the last whole float are ignored: 10 bytes give 2 samples.
    samples signal(bytes.size() / sizeof(float));
    std::memcpy(signal.data(), bytes.data(), signal.size() * sizeof(float));
    return signal;
}

void write_samples(const std::filesystem::path& path, std::span<const float> signal) {
    write_file(path, {reinterpret_cast<const char*>(signal.data()), signal.size_bytes()});
}

}  // namespace qel::test
