#include "builtin/ecns/voice/voice_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace qel::ecns {
namespace {

void expect_rows_inside(const char* name, const ecns_sparse_layer& layer, size_t columns) {
    auto steps = layer.index_steps;
    for (size_t row = 0; row < layer.pair_counts.size(); ++row) {
        const size_t entries = 2 * std::max<int>(layer.pair_counts[row], 0);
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
    expect_rows_inside("gru1", model->gru1.layer(), 1970);
    expect_rows_inside("gru2", model->gru2.layer(), 1922);
    expect_rows_inside("dense1", model->dense1.layer(), 961);
    expect_rows_inside("dense2", model->dense2.layer(), 961);
    expect_rows_inside("dense3", model->dense3.layer(), 801);
}

// The file is scrambled by other code than descrambles it, and its unused entries are zeros. As every key depends on
// the word before, they come out as zeros only if all the words up to the plain tail were restored, and no others.
TEST(voice_model, loading_restores_the_scrambled_tensors_to_their_ends) {
    const auto model = std::make_unique<voice_model>(shipped_model());
    EXPECT_EQ(model->crc_table[1], 0x04C11DB7u);
    EXPECT_EQ(model->crc_table[255], 0xB1F740B4u);
    for (const ecns_sparse_layer& layer : {model->gru1.layer(), model->gru2.layer(), model->dense1.layer(),
                                           model->dense2.layer(), model->dense3.layer()}) {
        EXPECT_EQ(std::ranges::count(layer.weights.last(64), 128), 64);
        EXPECT_EQ(std::ranges::count(layer.index_steps.last(64), 0), 64);
    }
}

}  // namespace
}  // namespace qel::ecns
