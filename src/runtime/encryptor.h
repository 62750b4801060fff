// The seed that scrambles one dump. The file opens with the seed, encrypted with the public key that the library was
// built with. Constant once made, so any thread may scramble.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/dump_file.h"

namespace qel {

class qel_encryptor {
public:
    // Draws a seed and writes the seed block at the start of the file. Failures are logged. When the system gives no
    // random seed, the file is removed instead, and nothing more reaches it.
    explicit qel_encryptor(dump_file& file);

    bool seeded() const { return seeded_; }

    // Where the file's content begins: after the seed block, or at 0 when that could not be written.
    size_t content_offset() const { return content_offset_; }

    // XORs every whole 32-bit word with the seed. Up to three last bytes stay as they are.
    void scramble(std::span<std::byte> bytes) const;

private:
    uint32_t seed_ = 0;
    bool seeded_ = false;
    size_t content_offset_ = 0;
};

}  // namespace qel
