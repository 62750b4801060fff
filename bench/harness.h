// What the benchmark programs share. Each has its own main, and is run by scripts/bench in the folder of the speech.
// Everything runs on the program's one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qel::bench {

// A recording, cut into blocks of 10 ms.
class clip {
public:
    // Four seconds at 16000, 44100 or 48000 Hz.
    static clip noisy_speech(uint32_t rate_hz);

    size_t blocks() const { return samples_.size() / block_length_; }
    size_t block_length() const { return block_length_; }
    std::span<const int16_t> samples() const { return samples_; }
    std::span<const int16_t> block(size_t index) const {
        return samples().subspan(index * block_length_, block_length_);
    }

private:
    clip(std::vector<int16_t> samples, size_t block_length)
        : samples_(std::move(samples)), block_length_(block_length) {}

    std::vector<int16_t> samples_;
    size_t block_length_;
};

struct contender {
    std::function<void(size_t block)> process;  // Timed; called for the blocks of a pass in order.
    std::function<void()> prepare = [] {};      // Not timed; called before each pass.
};

// Each contender's mean time for a block, in microseconds. They take turns in short stretches over many passes, and
// the best time for each stretch counts, so that other work on the machine does not.
std::vector<double> time_per_block_us(size_t blocks, const std::vector<contender>& contenders);

// A row of the table of scripts/bench: a time, what it is held against, and the highest ratio that meets the target.
// Rows go to standard error, since the algorithms' trace lines fill standard output.
void report(const std::string& name, double time_us, double baseline_us, double target_ratio);

// A row for a time that this build has nothing to hold against.
void report(const std::string& name, double time_us);

}  // namespace qel::bench
