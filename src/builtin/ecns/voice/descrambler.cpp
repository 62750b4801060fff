/*
 * Undoes a chained XOR in which each word's key comes from the word recovered before it, so a
 * tensor must be decoded from its start but may stop early. The constructor first expands the CRC
 * table into the four that the chain reads.
 */
#include "builtin/ecns/voice/descrambler.h"

#include <algorithm>
#include <cstring>

namespace qel::ecns {
namespace {

constexpr uint32_t first_key = 0x51454C56;

}  // namespace

descrambler::descrambler(std::span<const uint32_t, 256> crc_table) {
    std::ranges::copy(crc_table, byte_keys_[0].begin());
    // A byte one place higher reaches the register's top one step sooner, so its entry is the
    // previous table's after one more step.
    for (size_t byte = 1; byte < byte_keys_.size(); ++byte) {
        std::ranges::transform(byte_keys_[byte - 1], byte_keys_[byte].begin(),
                               [&](uint32_t key) { return crc_table[key >> 24] ^ (key << 8); });
    }
}

void descrambler::descramble_block(std::span<uint8_t> tensor) const {
    uint32_t key = first_key;
    for (uint32_t word; tensor.size() >= sizeof word; tensor = tensor.subspan(sizeof word)) {
        std::memcpy(&word, tensor.data(), sizeof word);
        word ^= key;
        key = next_key(word);
        word = __builtin_bswap32(word);
        std::memcpy(tensor.data(), &word, sizeof word);
    }
}

uint32_t descrambler::next_key(uint32_t word) const {
    return byte_keys_[0][word & 0xFF] ^ byte_keys_[1][(word >> 8) & 0xFF] ^ byte_keys_[2][(word >> 16) & 0xFF] ^
           byte_keys_[3][word >> 24];
}

}  // namespace qel::ecns
