/*
 * Measures contenders against one another and prints the results as tab-separated rows.
 * time_per_block_us makes a table with a row for each contender and a column for each stretch, and
 * run_pass lowers its entries over 40 passes. The means are then taken from these minima, so a
 * disturbance counts only if it hits the same stretch in every pass.
 */
#include "bench/harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>

namespace qel::bench {
namespace {

constexpr int passes = 40;
constexpr size_t stretch_blocks = 50;

double time_stretch_us(const contender& timed, size_t first_block, size_t end_block) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t block = first_block; block < end_block; ++block) timed.process(block);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// best_us holds, for each contender, its best time so far for each stretch.
void run_pass(size_t blocks, const std::vector<contender>& contenders, std::vector<std::vector<double>>& best_us) {
    // All are prepared before the first stretch, because their blocks then interleave: one
    // contender plays blocks 0 to 49, then the next plays the same blocks.
    for (const contender& each : contenders) each.prepare();
    for (size_t first = 0; first < blocks; first += stretch_blocks) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            double& best = best_us[i][first / stretch_blocks];
            best = std::min(best, time_stretch_us(contenders[i], first, std::min(first + stretch_blocks, blocks)));
        }
    }
}

}  // namespace

clip clip::noisy_speech(uint32_t rate_hz) {
    const std::string name = "speech_" + std::to_string(rate_hz) + ".raw";
    // file_size throws if the file is not in the working folder. An odd last byte is dropped by
    // the division.
    std::vector<int16_t> samples(std::filesystem::file_size(name) / sizeof(int16_t));
    std::ifstream(name, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), std::span(samples).size_bytes());
    return {std::move(samples), rate_hz / 100};
}

std::vector<double> time_per_block_us(size_t blocks, const std::vector<contender>& contenders) {
    // Rounds up, so 401 blocks make 9 stretches, the last of a single block.
    const size_t stretches = (blocks + stretch_blocks - 1) / stretch_blocks;
    std::vector best_us(contenders.size(), std::vector(stretches, std::numeric_limits<double>::infinity()));
    for (int pass = 0; pass < passes; ++pass) run_pass(blocks, contenders, best_us);
    std::vector<double> means_us;
    // Dividing by blocks, not by stretches, gives a short last stretch its proper weight. blocks
    // must not be 0.
    for (const auto& best : best_us) means_us.push_back(std::reduce(best.begin(), best.end()) / blocks);
    return means_us;
}

void report(const std::string& name, double time_us, double baseline_us, double target_ratio) {
    // The target is only printed beside the ratio; nothing is compared with it here.
    std::fprintf(stderr, "%s\t%.3f\t%.3f\t%.3f\t%g\n", name.c_str(), time_us, baseline_us, time_us / baseline_us,
                 target_ratio);
}

void report(const std::string& name, double time_us) {
    std::fprintf(stderr, "%s\t%.3f\n", name.c_str(), time_us);
}

}  // namespace qel::bench
