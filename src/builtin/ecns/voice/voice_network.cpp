#include "builtin/ecns/voice/voice_network.h"

#include <algorithm>

#include "builtin/ecns/fixed_point.h"
#include "builtin/vector_path.h"

namespace qel::ecns {
namespace {

using namespace net_layout;

constexpr int16_t one_q11 = 2048;
constexpr int16_t one_q9 = 512;

// The four blocks of a recurrent layer's rows. With S1 to S4 their sums for one unit, whose state is h:
// r = sigmoid(S1), n = tanh(S3 + r S2), z = sigmoid(S4), and the new state is z h + (1 - z) n.
enum class gru_block : size_t { reset, recurrent, candidate, update };

int32_t gate_q14(int32_t sum_q22) {
    return ecns_sigmoid(sat16(sum_q22 >> 10));
}

// Takes a unit's working value one block further: r in Q14, r S2 in Q22, n in Q14, and last the new state in Q11.
int32_t advance_unit(gru_block block, int32_t value, int32_t sum_q22, int32_t state_q11) {
    switch (block) {
        case gru_block::reset: return gate_q14(sum_q22);
        case gru_block::recurrent: return static_cast<int32_t>((int64_t{value} * sum_q22) >> 14);
        case gru_block::candidate: return ecns_tanh(sat16(wrapping_add(value, sum_q22) >> 9));
        default: return ((((8 * state_q11 - value) * gate_q14(sum_q22)) >> 14) + value) >> 3;
    }
}

template <int SumBits>
int16_t tanh_q9(int32_t sum) {
    return static_cast<int16_t>(ecns_tanh(sat16(sum >> (SumBits - 13))) >> 5);
}

int16_t sigmoid_q14(int32_t sum_q20) {
    return ecns_sigmoid(sat16(sum_q20 >> 8));
}

template <int16_t Activation(int32_t)>
void dense_layer(const ecns_sparse_layer& layer, std::span<const int16_t> window, std::span<int16_t> output) {
    sparse_matvec_u8(layer, window, [&](size_t row, int32_t sum) { output[row] = Activation(sum); });
}

}  // namespace

voice_network::voice_network() {
    for (const range vector : {features, gru1_state, gru2_state}) net_vectors_[vector.end()] = one_q11;
    for (const range vector : {dense1_output, dense2_output}) net_vectors_[vector.end()] = one_q9;
}

std::span<const int16_t, bin_count> voice_network::forward(const voice_model& model,
                                                           std::span<const int16_t, bin_count> spectrum) {
    run_vectorised([&] { convolve(model, spectrum); });
    sparse_gru_layer(model.gru1.layer(), vector(gru1_window), vector(gru1_state));
    sparse_gru_layer(model.gru2.layer(), vector(gru2_window), vector(gru2_state));
    dense_layer<tanh_q9<22>>(model.dense1.layer(), vector(dense1_window), vector(dense1_output));
    dense_layer<tanh_q9<20>>(model.dense2.layer(), vector(dense2_window), vector(dense2_output));
    dense_layer<sigmoid_q14>(model.dense3.layer(), vector(dense3_window), mask_q14_);
    return mask_q14_;
}

void voice_network::convolve(const voice_model& model, std::span<const int16_t, bin_count> spectrum) {
    std::array<int16_t, conv1_layer::output_frame::extent> conv2_input;
    conv1_.process(model.conv1_table, spectrum, conv2_input);
    conv2_.process(model.conv2_table, conv2_input, vector(features).first<conv_features>());
}

// The state lies inside the window, so it is replaced only after the last row.
void voice_network::sparse_gru_layer(const ecns_sparse_layer& layer, std::span<const int16_t> window,
                                     std::span<int16_t> state_q11) {
    sparse_matvec_u8(layer, window, [&](size_t row, int32_t sum_q22) {
        const size_t unit = row % gru_units;
        gru_gates_[unit] = advance_unit(gru_block{row / gru_units}, gru_gates_[unit], sum_q22, state_q11[unit]);
    });
    std::ranges::transform(gru_gates_, state_q11.begin(), [](int32_t value) { return static_cast<int16_t>(value); });
}

}  // namespace qel::ecns
