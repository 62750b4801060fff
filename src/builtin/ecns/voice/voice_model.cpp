#include "builtin/ecns/voice/voice_model.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "builtin/ecns/voice/descrambler.h"

namespace qel::ecns {
namespace {

static_assert(sizeof(voice_model) == stored_model_size && std::is_trivially_copyable_v<voice_model>);
static_assert(std::endian::native == std::endian::little);

// The last bytes of every scrambled tensor are stored as they are.
constexpr size_t plain_tail_size = 32;

template <size_t Rows, size_t Entries>
void descramble(layer_tensors<Rows, Entries>& tensors, const descrambler& descrambler) {
    descrambler.descramble_block(std::span(tensors.weights).first(Entries - plain_tail_size));
    descrambler.descramble_block(std::span(tensors.index_steps).first(Entries - plain_tail_size));
}

}  // namespace

voice_model::voice_model(stored_model stored) {
    std::memcpy(static_cast<void*>(this), stored.data(), stored.size());
    const descrambler descrambler(crc_table);
    descramble(gru1, descrambler);
    descramble(gru2, descrambler);
    descramble(dense1, descrambler);
    descramble(dense2, descrambler);
    descramble(dense3, descrambler);
}

}  // namespace qel::ecns
