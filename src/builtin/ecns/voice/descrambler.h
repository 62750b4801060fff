// Restores the tensors that a model file stores scrambled. Runs on the thread that creates an instance.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qel::ecns {

// A stored word is the plain word with its bytes reversed, XOR a running key. The next key is that reversed word
// after four steps of a CRC-32 register, most significant bit first.
class descrambler {
public:
    explicit descrambler(std::span<const uint32_t, 256> crc_table);

    // Works in place on the whole 32-bit words of one tensor.
    void descramble_block(std::span<uint8_t> tensor) const;

private:
    uint32_t next_key(uint32_t word) const;

    // What each byte of a word adds to the next key. Every key waits for the one before it, so the four look-ups are
    // made side by side rather than in turn.
    std::array<std::array<uint32_t, 256>, 4> byte_keys_;
};

}  // namespace qel::ecns
