// A sparse matrix of 8-bit weights and its product with 16-bit activations. Keeps no state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qel::ecns {

// The rows follow each other without a separator, each taking twice its pair count of weights and index steps.
struct ecns_sparse_layer {
    static constexpr int weight_offset = 128;
    static constexpr int shift_offset = 8;

    std::span<const uint8_t> weights;      // The weight plus weight_offset.
    std::span<const uint8_t> index_steps;  // The distance from the row's previous column, at first from column 0.
    std::span<const uint8_t> row_shifts;   // The left shift of the row's sum plus shift_offset.
    std::span<const int16_t> pair_counts;  // A row with none, or fewer, is empty.
};

// Calls on_row(row, sum) for every row in ascending order. The sums wrap in 32 bits.
template <class RowCallback>
void sparse_matvec_u8(const ecns_sparse_layer& layer, std::span<const int16_t> window, RowCallback on_row) {
    size_t entry = 0;
    for (size_t row = 0; row < layer.pair_counts.size(); ++row) {
        size_t column = 0;
        uint32_t sum = 0;
        for (int pair = 0; pair < layer.pair_counts[row]; ++pair, entry += 2) {
            const size_t first_column = column + layer.index_steps[entry];
            column = first_column + layer.index_steps[entry + 1];
            sum += (layer.weights[entry] - layer.weight_offset) * window[first_column] +
                   (layer.weights[entry + 1] - layer.weight_offset) * window[column];
        }
        on_row(row, static_cast<int32_t>(sum << (layer.row_shifts[row] - layer.shift_offset)));
    }
}

}  // namespace qel::ecns
