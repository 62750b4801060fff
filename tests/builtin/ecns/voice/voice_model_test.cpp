/*
 * Checks the numbers in the shipped model and the code that unpacks them. The sparse layers are
 * walked row by row to show that their indices stay in bounds, and the convolutions are bounded
 * for the worst input, with the range of the first one's outputs feeding the second. A checksum
 * pins the stored file, and a layer scrambled here by a separate routine must come back from
 * stored_model unchanged.
 */
#include "builtin/ecns/voice/voice_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "builtin/check_signal.h"

namespace qel::ecns {
namespace {

// All rows share one list of steps: each takes two entries per pair from the front, and a negative
// count takes none. A step is the distance from the column before, so the sum of a row's steps is
// its last column. An ASSERT leaves only this function, so the test still goes on to the next
// layer.
void expect_rows_inside(const char* name, const ecns_sparse_layer& layer, size_t columns) {
    auto steps = layer.index_steps;
    for (size_t row = 0; row < layer.pair_counts.size(); ++row) {
        const size_t entries = 2 * std::max<int>(layer.pair_counts[row], 0);
        // Has to come before the sum below, which would otherwise read past the end of the list.
        ASSERT_LE(entries, steps.size()) << name << ", row " << row;
        ASSERT_LT(std::accumulate(steps.begin(), steps.begin() + entries, size_t{0}), columns)
            << name << ", row " << row;
        ASSERT_GE(layer.row_shifts[row], 8) << name << ", row " << row;
        ASSERT_LT(layer.row_shifts[row], 8 + 32) << name << ", row " << row;
        steps = steps.subspan(entries);
    }
}

TEST(voice_model, every_shipped_row_stays_inside_its_window_and_its_tensors) {
    const auto model = std::make_unique<voice_model>(shipped_model());
    // The widths given here are also used by the random network in voice_network_test.cpp, so a
    // change to a layer's input concerns both.
    expect_rows_inside("gru1", model->gru1.layer(), 1970);
    expect_rows_inside("gru2", model->gru2.layer(), 1922);
    expect_rows_inside("dense1", model->dense1.layer(), 961);
    expect_rows_inside("dense2", model->dense2.layer(), 961);
    expect_rows_inside("dense3", model->dense3.layer(), 801);
}

// Both ends are included. The 64 bits let a sum pass the 32-bit limits, so that the checks can see
// it instead of a wrapped value.
struct value_range {
    int64_t lowest;
    int64_t highest;
};

// What a convolution can give for any inputs within their channels' ranges. A convolution keeps only the low 16 bits
// of its output, so a model must leave no room for more.
template <size_t InputChannels, size_t OutputChannels>
std::array<value_range, OutputChannels> expect_outputs_fit(const char* name,
                                                           const conv_table<InputChannels, OutputChannels>& table,
                                                           const std::array<value_range, InputChannels>& inputs,
                                                           int shift) {
    std::array<value_range, OutputChannels> outputs;
    for (size_t channel = 0; channel < OutputChannels; ++channel) {
        value_range sum{table.biases[channel], table.biases[channel]};
        for (size_t i = 0; i < table.weights[channel].size(); ++i) {
            const int64_t weight = table.weights[channel][i];
            // The weights of a kernel go through the input channels in turn, so weight i belongs
            // to channel i % InputChannels.
            const value_range input = inputs[i % InputChannels];
            // A negative weight swaps the ends of the range. Weight -3 on inputs from -8192 to
            // 8191 adds -24573 to the lowest sum and 24576 to the highest.
            sum.lowest += std::min(weight * input.lowest, weight * input.highest);
            sum.highest += std::max(weight * input.lowest, weight * input.highest);
        }
        EXPECT_GE(sum.lowest, INT32_MIN) << name << ", channel " << channel;
        EXPECT_LE(sum.highest, INT32_MAX) << name << ", channel " << channel;
        // Negative sums become 0 before the shift, so only the highest can pass 16 bits. With a
        // shift of 10 the greatest sum that fits is 33554431, which gives 32767.
        outputs[channel] = {0, std::max<int64_t>(sum.highest, 0) >> shift};
        EXPECT_LE(outputs[channel].highest, INT16_MAX) << name << ", channel " << channel;
    }
    return outputs;
}

TEST(voice_model, no_input_takes_a_shipped_convolution_beyond_16_bits) {
    const auto model = std::make_unique<voice_model>(shipped_model());
    const auto features = std::array{value_range{-8192, 8191}};
    const auto first_outputs = expect_outputs_fit("conv1", model->conv1_table, features, 10);
    expect_outputs_fit("conv2", model->conv2_table, first_outputs, 13);
}

TEST(voice_model, shipped_file_is_the_one_whose_results_the_readme_gives) {
    std::vector<int16_t> words(stored_model_size / sizeof(int16_t));
    std::memcpy(words.data(), shipped_model().data(), stored_model_size);
    EXPECT_EQ(test::crc32(words), 0xF91C2CB3u);
}

// Bit by bit, without the table.
void scramble(std::span<std::byte> tensor) {
    uint32_t key = 0x51454C56;
    // The last 32 bytes stay plain. The tensor must be at least that long, or the unsigned
    // subtraction wraps.
    for (size_t first = 0; first < tensor.size() - 32; first += 4) {
        uint32_t reversed = 0;
        // The bytes are read with the first one highest, so 01 02 03 04 becomes 0x01020304, but
        // the result is stored in the machine's own order.
        for (const std::byte byte : tensor.subspan(first, 4))
            reversed = reversed << 8 | std::to_integer<uint32_t>(byte);
        const uint32_t stored = reversed ^ key;
        std::memcpy(&tensor[first], &stored, sizeof stored);
        // The next key comes from the plain word, not the stored one, so a reader has to recover
        // the words in order from the start.
        key = reversed;
        for (int bit = 0; bit < 32; ++bit) key = (key << 1) ^ (key >> 31 ? 0x04C11DB7 : 0);
    }
}

TEST(voice_model, loads_every_entry_in_use_even_in_the_plain_tail) {
    using tensors = decltype(voice_model::dense3);
    constexpr size_t room = sizeof(tensors::weights);
    // The plain tail starts at room - 32. The counts therefore end far before it, two bytes before
    // it, two bytes inside it and at the very end.
    for (const size_t entries : {size_t{6}, room - 34, room - 30, room}) {
        const auto plain = std::make_unique<tensors>();
        std::iota(plain->weights.begin(), plain->weights.end(), 1);
        std::iota(plain->index_steps.begin(), plain->index_steps.end(), 100);
        // The negative count must be taken as an empty row. If it were added as it is, the total
        // would come out ten entries short and the last ones in use might not be loaded.
        plain->pair_counts = {-5, static_cast<int16_t>(entries / 2)};

        std::vector file(shipped_model().begin(), shipped_model().end());
        const auto stored = std::span(file).subspan(offsetof(voice_model, dense3));
        // Copies the whole layer in plain form, then scrambles only the two tensors at its front,
        // the weights and the index steps, each of them room bytes long.
        std::memcpy(stored.data(), plain.get(), sizeof(tensors));
        scramble(stored.first(room));
        scramble(stored.subspan(room, room));

        const auto model = std::make_unique<voice_model>(stored_model(file));
        // Only the entries in use are compared; what the loader leaves behind them is not laid
        // down here.
        EXPECT_EQ(std::memcmp(&model->dense3.weights, &plain->weights, entries), 0) << entries;
        EXPECT_EQ(std::memcmp(&model->dense3.index_steps, &plain->index_steps, entries), 0) << entries;
    }
}

}  // namespace
}  // namespace qel::ecns
