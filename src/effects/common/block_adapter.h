// Turns periods of any length into blocks of a fixed length, and the processed blocks back into periods. Used by one
// thread; allocates only when it is made.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "runtime/ring_buffer.h"

namespace qel {

class block_adapter {
public:
    block_adapter(uint32_t block_frames, uint32_t channels)
        : channels_(channels),
          block_(size_t{block_frames} * channels),
          input_ring_(ring_bits_for(block_.size())),
          output_ring_(ring_bits_for(2 * block_.size())) {}

    // Calls process_block(in, out) for every block that `input` completes, and returns how many frames it put into
    // `output`: all that are ready, but no more than came in. Both are interleaved and may be the same buffer, here and
    // in process_block.
    template <class ProcessBlock>
    uint32_t process(std::span<const float> input, std::span<float> output, ProcessBlock process_block) {
        size_t consumed = 0, produced = 0;
        while (consumed < input.size()) {
            const auto piece =
                input.subspan(consumed, std::min(input.size() - consumed, block_.size() - input_ring_.fill()));
            consumed += piece.size();
            produced += take_piece(piece, output.subspan(produced, consumed - produced), process_block);
        }
        return static_cast<uint32_t>(produced / channels_);
    }

    void reset() {
        input_ring_.reset();
        output_ring_.reset();
    }

private:
    template <class ProcessBlock>
    size_t take_piece(std::span<const float> piece, std::span<float> room, ProcessBlock& process_block) {
        // The usual case, a period of whole blocks, needs no queue.
        if (piece.size() == block_.size() && output_ring_.fill() == 0) {
            process_block(piece, room.first(piece.size()));
            return piece.size();
        }
        input_ring_.write(piece);
        if (input_ring_.fill() == block_.size()) {
            input_ring_.read(block_);
            process_block(std::span<const float>(block_), std::span(block_));
            output_ring_.write(block_);
        }
        const std::span<float> ready = room.first(std::min<size_t>(room.size(), output_ring_.fill()));
        output_ring_.read(ready);
        return ready.size();
    }

    const uint32_t channels_;
    std::vector<float> block_;
    ring_buffer<float> input_ring_;
    ring_buffer<float> output_ring_;
};

}  // namespace qel
