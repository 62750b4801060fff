/*
 * Feeds made-up masks to voice_decision and checks its two answers, active and settled. Some
 * checks give a new decision a single frame; the others play a string of frames and compare the
 * state after each one.
 */
#include "builtin/ecns/voice/voice_decision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace qel::ecns {
namespace {

using mask = std::array<int16_t, 257>;

mask mask_with(size_t first_bin, size_t bins, int16_t level_q14) {
    mask result{};
    std::fill_n(result.begin() + first_bin, bins, level_q14);
    return result;
}

bool counts_as_voice(const mask& mask_q14) {
    voice_decision decision;
    // Frame 8 is the first to count under the default parameters, so a single update shows the
    // verdict.
    decision.update(mask_q14, 8, {});
    return decision.voice_active();
}

// From a letter for each frame, 'v' for voice, to the state after each: active 'a', settled 's', both 'S'.
std::string states_after(std::string_view frames, const voice_parameters& parameters) {
    voice_decision decision;
    std::string states;
    for (const char frame : frames) {
        decision.update(mask_with(0, 257, frame == 'v' ? 16000 : 0), states.size() + 1, parameters);
        states += ".asS"[decision.voice_active() + 2 * decision.voice_settled()];
    }
    return states;
}

TEST(voice_decision, voice_frame_has_thirty_of_bins_4_to_127_above_the_level) {
    EXPECT_TRUE(counts_as_voice(mask_with(4, 30, 1501)));
    EXPECT_TRUE(counts_as_voice(mask_with(98, 30, 1501)));
    // Bins 0 to 32 hold only 29 that count, 4 to 32, and bins 99 to 256 again 29, 99 to 127, so
    // each falls one short. The level must be exceeded: 1500 itself is not enough.
    EXPECT_FALSE(counts_as_voice(mask_with(0, 33, 16000)));
    EXPECT_FALSE(counts_as_voice(mask_with(99, 158, 16000)));
    EXPECT_FALSE(counts_as_voice(mask_with(0, 257, 1500)));
}

TEST(voice_decision, settles_after_enough_voice_frames_once_two_frames_agree) {
    // In the second case the third voice frame, number 12, completes the count, but frames 12 and
    // 13 differ. Frames 13 and 14 agree on no voice, so it settles inactive, and the later voice
    // frames no longer change that.
    const struct {
        const char* story;
        voice_parameters parameters;
        const char* frames;
        const char* states;
    } cases[] = {
        {"the first seven frames do not count", {}, "vvvvvvvvvv...", ".......aaSSSS"},
        {"voice frames need not follow each other", {}, ".......v.v.v..vv", ".......a.a.a.sss"},
        {"no frame is needed", {.ltnr_voice_det_consec_frm = 0}, "..vvvvvvvv", "ssssssssss"},
        {"a negative start is never reached", {.ltnr_voice_start_frm = -1}, "vvvvvvvvvvvv", "............"},
        {"a count above five comes unsettled", {0, 1500, 30, 7}, "vvvvvvv..vv", "aaaaaaSa.aS"},
    };
    for (const auto& [story, parameters, frames, states] : cases)
        EXPECT_EQ(states_after(frames, parameters), states) << story;
}

}  // namespace
}  // namespace qel::ecns
