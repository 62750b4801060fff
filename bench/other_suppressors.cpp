/*
 * Wraps two libraries as contenders that suppress noise in the clip block by block. Each closure
 * shares ownership of its library state, so the state lives as long as any copy of the contender.
 * Neither has a prepare step, so the state runs on from one pass to the next.
 */
#include "bench/other_suppressors.h"

#include <speex/speex_preprocess.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <array>
#include <memory>

#include "builtin/media_driver.h"

namespace qel::bench {

// No control call is needed, as a fresh SpeexDSP state has its denoiser on.
contender speexdsp_denoiser(const clip& speech, uint32_t rate_hz) {
    const std::shared_ptr<SpeexPreprocessState> state(speex_preprocess_state_init(speech.block_length(), rate_hz),
                                                      speex_preprocess_state_destroy);
    return {[state, &speech](size_t block) {
        std::array<int16_t, 480> samples;
        // The library works in place and the clip is read-only, so each block is copied first,
        // within the timed part.
        std::ranges::copy(speech.block(block), samples.begin());
        speex_preprocess_run(state.get(), samples.data());
    }};
}

contender webrtc_suppressor(const clip& speech, uint32_t rate_hz) {
    const std::shared_ptr<webrtc::AudioProcessing> processor(webrtc::AudioProcessing::Create());
    test::require_success(processor->noise_suppression()->Enable(true));
    // ProcessStream overwrites the frame with its result, so the samples are filled in again for
    // each block, while the rate and sizes are set once.
    const auto frame = std::make_shared<webrtc::AudioFrame>();
    frame->sample_rate_hz_ = rate_hz;
    frame->samples_per_channel_ = speech.block_length();
    frame->num_channels_ = 1;
    return {[processor, frame, &speech](size_t block) {
        std::ranges::copy(speech.block(block), frame->data_);
        test::require_success(processor->ProcessStream(frame.get()));
    }};
}

}  // namespace qel::bench
