// Signals to play through the effects, and measures of what comes out. Several channels are interleaved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace qel::test {

using samples = std::vector<float>;

samples tone(double frequency_hz, float amplitude, uint32_t rate_hz, size_t frames);
// White, and the same for the same seed.
samples noise(float amplitude, size_t count, uint32_t seed = 1);

// Ten seconds each of two synthetic talkers, at 16000, 44100 or 48000 Hz.
samples far_end_speech(uint32_t rate_hz);
samples near_end_speech(uint32_t rate_hz);
// What a microphone hears of a loudspeaker in a small room: the direct sound 5 ms later, then 40 ms of reflections.
samples through_room(std::span<const float> played, uint32_t rate_hz);

samples interleave(const std::vector<samples>& planes);
samples on_every_channel(const samples& plane, uint32_t channels);
samples channel_of(std::span<const float> interleaved, uint32_t channels, uint32_t channel);
// As long as the first.
samples mixed(samples first, std::span<const float> second);

// As the effects convert for a 16-bit library, and back.
std::vector<int16_t> to_int16(std::span<const float> signal);
samples to_float(std::span<const int16_t> signal);

double level_db(std::span<const float> signal);
// The shift, of at most `limit` samples, at which `late` is most like `early`.
size_t lag_of(std::span<const float> late, std::span<const float> early, size_t limit);

// Files of bare floats.
samples read_samples(const std::filesystem::path& path);
void write_samples(const std::filesystem::path& path, std::span<const float> signal);

}  // namespace qel::test
