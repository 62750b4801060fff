// The voice detector's own code as C functions, for detector.py. They keep no state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "builtin/ecns/log_spectrum.h"
#include "builtin/ecns/voice/voice_detector.h"

using namespace qel::ecns;
using frame = int16_t[bin_count];

// Writes a spectrum for every block but the first.
extern "C" void log_power(const int16_t* samples, uint32_t blocks, uint32_t sample_rate, frame* spectra) {
    const size_t length = voice_analyser::block_length(sample_rate);
    voice_analyser analyser;
    analyser.prime({samples, length});
    for (size_t block = 1; block < blocks; ++block) {
        analyser.analyse({samples + block * length, length}, spectra[block - 1]);
    }
}

extern "C" void normalise(frame* spectra, uint32_t count, const frame& mean, const frame& scale) {
    for (frame& spectrum : std::span(spectra, count)) ecns_normalise_features(spectrum, mean, scale);
}

// How many blocks it takes for voice to settle with the default parameters, or 0 if it never does.
extern "C" uint32_t blocks_until_settled(const std::byte* model, const int16_t* samples, uint32_t blocks,
                                         uint32_t sample_rate) {
    const size_t length = voice_analyser::block_length(sample_rate);
    const auto detector = std::make_unique<voice_detector>(stored_model(model, stored_model_size));
    for (uint32_t block = 0; block < blocks; ++block) {
        detector->process({samples + block * length, length}, sample_rate, {});
        if (detector->voice_settled()) return block + 1;
    }
    return 0;
}
