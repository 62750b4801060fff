// The check values come from an independent model of the arithmetic.
#include "builtin/ecns/voice/voice_network.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "builtin/check_signal.h"
#include "builtin/ecns/voice/decimator.h"
#include "builtin/narrower_path.h"

namespace qel::ecns {
namespace {

class random_numbers {
public:
    int32_t between(int32_t lowest, int32_t highest) {
        // The low bits of such a generator repeat after a short cycle, so the lowest eight are
        // dropped. That leaves 24 bits, enough for the widest range asked for, the 8,000,001
        // values of the biases. Both ends of a range can occur. The checksums rest on this
        // sequence, so a change here changes them.
        seed_ = seed_ * 1664525 + 1013904223;
        return lowest + static_cast<int32_t>((seed_ >> 8) % (highest - lowest + 1));
    }

    void fill(auto& values, int32_t lowest, int32_t highest) {
        for (auto& value : values) value = between(lowest, highest);
    }

private:
    uint32_t seed_ = 1;
};

// Every unit is in use, some rows are empty, and one row in 16 is shifted so far that it saturates or wraps.
void randomise(auto& tensors, int32_t columns, random_numbers& random) {
    // A row takes up to 16 entries, and the steps are written without a look at the end of the
    // tensor, so a layer needs room for that many in each row.
    constexpr int32_t most_pairs = 8;
    random.fill(tensors.weights, 0, 255);
    random.fill(tensors.pair_counts, -1, most_pairs);
    for (uint8_t& shift : tensors.row_shifts) shift = random.between(0, 15) == 0 ? 22 : random.between(8, 13);
    auto step = tensors.index_steps.begin();
    for (const int32_t pairs : tensors.pair_counts) {
        for (int32_t entry = 0, column = 0; entry < 2 * pairs; ++entry) {
            // The step is cut so that the column never passes the last one. With 801 columns and
            // the row at column 700 it is at most 100; from column 800 on, the steps are 0 and the
            // entries stay there.
            column += * step++ = std::min(random.between(0, 255), columns - 1 - column);
        }
    }
}

void randomise(auto& table, random_numbers& random) {
    for (auto& kernel : table.weights) random.fill(kernel, -4000, 4000);
    random.fill(table.biases, -4'000'000, 4'000'000);
}

uint32_t checksum_of_random_network() {
    // One generator serves the whole network and all spectra, so the order of the calls below is
    // part of the checksum.
    random_numbers random;
    const auto model = std::make_unique<voice_model>(shipped_model());
    randomise(model->conv1_table, random);
    randomise(model->conv2_table, random);
    randomise(model->gru1, 1970, random);
    randomise(model->gru2, 1922, random);
    randomise(model->dense1, 961, random);
    randomise(model->dense2, 961, random);
    randomise(model->dense3, 801, random);

    voice_network network;
    std::vector<int16_t> masks;
    // One network takes all eight frames, so whatever it carries from frame to frame enters the
    // checksum. The limit of 0 makes a silent frame in between.
    for (const int32_t limit : {100, 500, 8191, 1000, 0, 8191, 300, 300}) {
        std::array<int16_t, bin_count> spectrum;
        random.fill(spectrum, -limit, limit);
        const auto mask = network.forward(*model, spectrum);
        masks.insert(masks.end(), mask.begin(), mask.end());
    }
    return test::crc32(masks);
}

TEST(voice_network, is_bit_exact_on_every_vector_path) {
    EXPECT_EQ(checksum_of_random_network(), 0x3EAD1C7Cu);
    for (const vector_path path : test::narrower_paths) {
        // Has to be a named object: a temporary would be gone before the network runs.
        const test::narrower_path narrower(path);
        EXPECT_EQ(checksum_of_random_network(), 0x3EAD1C7Cu) << static_cast<int>(path);
    }
}

TEST(decimator, is_bit_exact_across_blocks_of_either_length_and_saturates) {
    std::vector<int16_t> input = test::check_signal(48000);
    // Long runs at both extremes drive the filter to its limits, where an output that wrapped
    // instead of saturating would change the checksum.
    std::fill_n(input.begin(), 1000, INT16_MAX);
    std::fill_n(input.begin() + 1000, 1000, INT16_MIN);
    // Leaves 47040 outputs, which is 320 blocks of 147 and also 294 blocks of 160, so neither
    // length ends in a partial block.
    input.resize(3 * 147 * 160 * 2);
    for (const size_t hop : {147, 160}) {
        // One filter runs through all blocks of a length. The same checksum for both lengths shows
        // that its history carries over the block borders.
        decimator filter;
        std::vector<int16_t> output(input.size() / 3);
        for (size_t first = 0; first < output.size(); first += hop) {
            filter.process(std::span(input).subspan(3 * first, 3 * hop), std::span(output).subspan(first, hop));
        }
        EXPECT_EQ(test::crc32(output), 0x5BE50A96u) << hop;
    }
}

}  // namespace
}  // namespace qel::ecns
