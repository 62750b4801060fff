#include "builtin/ecns/voice/voice_model.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "builtin/ecns/voice/descrambler.h"

namespace qel::ecns {
namespace {

static_assert(sizeof(voice_model) == stored_model_size && std::endian::native == std::endian::little);

// The last bytes of every scrambled tensor are stored as they are.
constexpr size_t plain_tail_size = 32;

class model_reader {
public:
    explicit model_reader(stored_model stored) : rest_(stored) {}

    std::span<const std::byte> take(size_t size) {
        const auto taken = rest_.first(size);
        rest_ = rest_.subspan(size);
        return taken;
    }

    void read(auto&... tensors) { (std::memcpy(&tensors, take(sizeof tensors).data(), sizeof tensors), ...); }

private:
    std::span<const std::byte> rest_;
};

size_t entries_in_use(std::span<const int16_t> pair_counts) {
    size_t entries = 0;
    for (const int pairs : pair_counts) entries += 2 * std::max(pairs, 0);
    return entries;
}

// An instance is created on the real-time thread, and most of that time goes into faulting pages in. So the words
// that no row reaches are left untouched.
void load_scrambled(std::span<uint8_t> tensor, std::span<const std::byte> stored, size_t entries,
                    const descrambler& descrambler) {
    const size_t size = std::min((entries + 3) / 4 * 4, tensor.size());
    std::memcpy(tensor.data(), stored.data(), size);
    descrambler.descramble_block(tensor.first(std::min(size, tensor.size() - plain_tail_size)));
}

template <size_t Rows, size_t Entries>
void load_layer(layer_tensors<Rows, Entries>& layer, model_reader& reader, const descrambler& descrambler) {
    const auto weights = reader.take(Entries);
    const auto index_steps = reader.take(Entries);
    reader.read(layer.pair_counts, layer.row_shifts);
    reader.take(Rows % 2);  // The padding after an odd number of rows.
    const size_t entries = entries_in_use(layer.pair_counts);
    load_scrambled(layer.weights, weights, entries, descrambler);
    load_scrambled(layer.index_steps, index_steps, entries, descrambler);
}

}  // namespace

voice_model::voice_model(stored_model stored) {
    model_reader reader(stored);
    reader.read(feature_scale, feature_mean, short_filter_q12, long_filter_q12, gain_steps_q12, crc_table);
    const descrambler descrambler(crc_table);
    load_layer(gru1, reader, descrambler);
    load_layer(gru2, reader, descrambler);
    load_layer(dense1, reader, descrambler);
    load_layer(dense2, reader, descrambler);
    load_layer(dense3, reader, descrambler);
    reader.read(conv1_table, conv2_table);
}

}  // namespace qel::ecns
