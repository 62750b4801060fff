// Contenders made of anything that processes a block of 16-bit samples. The processor and the clip must outlive them.
#pragma once

#include <vector>

#include "bench/harness.h"

namespace qel::bench {

// The clip starts again when it has ended.
template <class Processor>
contender playing(Processor& processor, const clip& audio) {
    return {[&processor, &audio, output = std::vector<int16_t>(audio.block_length())](size_t block) mutable {
        processor.process(audio.block(block % audio.blocks()), output);
    }};
}

// Each pass is digital silence that follows the clip, so that the decay of the processor's states is timed.
template <class Processor>
contender falling_silent(Processor& processor, const clip& audio) {
    const std::vector<int16_t> silence(audio.block_length());
    return {[&processor, silence, output = silence](size_t) mutable { processor.process(silence, output); },
            [loud = playing(processor, audio), &audio] {
                for (size_t block = 0; block < audio.blocks(); ++block) loud.process(block);
            }};
}

}  // namespace qel::bench
