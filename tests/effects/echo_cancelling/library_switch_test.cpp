// Switching from the accelerator's model to the processor's, whose blocks are longer, while the far end talks.

#include <speex/speex_echo.h>

#include "effects/echo_cancelling/aecnr_fixture.h"

namespace qel::test {
namespace {

// SpeexDSP's adaptive filter, which both models share so that it goes on adapting across the switch. It takes the
// blocks in pieces that divide every block length here, and cancels nothing unless microphone and reference arrive
// aligned.
class shared_canceller {
public:
    // Both sizes are in samples of one channel: the filter advances 48 at a time, which is 1 ms at
    // 48000 Hz.
    shared_canceller() : state_(speex_echo_state_init(piece_frames, filter_frames)) {
        // Speex takes the value through a pointer, and a new state assumes 8000 Hz until it is
        // told otherwise.
        int rate_hz = 48000;
        speex_echo_ctl(state_, SPEEX_ECHO_SET_SAMPLING_RATE, &rate_hz);
    }
    shared_canceller(const shared_canceller&) = delete;
    ~shared_canceller() { speex_echo_state_destroy(state_); }

    // Leaves a bare pointer to this object in the library's control, so the object has to stay
    // where it is while blocks are processed. Serving two controls makes both feed one filter
    // state.
    void serve(library_control& library) {
        library.context = this;
        library.on_process_float = process;
    }

    // Calls that take longer than the watchdog allows.
    std::atomic<int> slow_calls = 0;
    // The fixture sets a(9975) to half of this, 75, so a delayed call overruns it twofold.
    static constexpr DWORD slow_call_ms = 150;

private:
    static constexpr int piece_frames = 48, filter_frames = 6144;  // 128 ms of delay and reverberation.

    // The loop has no case for a remainder, so a block must be a multiple of 48 frames: 1536 is 32
    // pieces and 6000 is 125. Only the first microphone, reference and output channel are used.
    static void process(void* context, const library_blocks<float>& blocks) {
        auto& self = *static_cast<shared_canceller*>(context);
        // fetch_sub gives the count from before the call: set to 4, it delays the calls that see
        // 4, 3, 2 and 1. The handle of the running process is not signalled, so the wait is a
        // plain pause.
        if (self.slow_calls.fetch_sub(1) > 0) WaitForSingleObject(GetCurrentProcess(), slow_call_ms);
        std::array<std::array<int16_t, piece_frames>, 3> pieces;
        for (size_t start = 0; start < blocks.inputs[0].size(); start += piece_frames) {
            for (size_t i = 0; i < 2; ++i) {
                const auto from = (i == 0 ? blocks.inputs[0] : blocks.references[0]).subspan(start, piece_frames);
                std::ranges::transform(from, pieces[i].begin(), [](float sample) {
                    // Clamping first keeps the result within -32767 to 32767; a louder sample
                    // would not fit into 16 bits.
                    return static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767));
                });
            }
            speex_echo_cancellation(self.state_, pieces[0].data(), pieces[1].data(), pieces[2].data());
            std::ranges::transform(pieces[2], blocks.outputs[0].subspan(start, piece_frames).begin(),
                                   [](int16_t sample) { return sample / 32767.0f; });
        }
    }

    SpeexEchoState* const state_;
};

class library_switch : public aecnr_fixture {
protected:
    library_switch() {
        canceller.serve(accelerator);
        canceller.serve(processor);
        switch_on(0x30000);
        tune({{a(9976), 1}, {a(9975), shared_canceller::slow_call_ms / 2}});
    }

    library_control &accelerator = add_comp_library(L"VXAR3007.dll"), &processor = add_comp_library(L"VXAR3005.dll");
    shared_canceller canceller;
};

// Both switches find queued microphone samples, and the watchdog's does not start the queues afresh. The near end still
// passes afterwards, which an output of silence would not.
TEST_F(library_switch, to_longer_blocks_keeps_the_echo_removed_and_allocates_nothing) {
    const samples far_end = far_end_speech(48000), echo = through_room(far_end, 48000);
    const samples played = on_every_channel(far_end, 2), heard = on_every_channel(echo, 2);
    const samples near_end = near_end_speech(48000), spoken = on_every_channel(near_end, 2);
    // Interleaved stereo, so a period is 480 frames or 10 ms, and the switch comes after 200 of
    // them, 2 s in.
    constexpr size_t period = 2 * 480, switch_at = 200;
    for (const bool by_watchdog : {true, false}) {
        for (const uint32_t frames : {1536u, 6000u}) {
            SCOPED_TRACE(testing::Message() << (by_watchdog ? "watchdog, " : "model type, ") << frames << " frames");
            processor.frame_length = frames;
            // The model type round leaves this at 2, so it is set back before the next effect
            // starts.
            tune({{a(7000), 0}});
            hosted_effect effect = start({.reference_channels = 2});
            const int calls_before = processor.process_calls;
            samples output;
            thread_activity before;
            for (size_t n = 0; n < heard.size() / period; ++n) {
                if (n == switch_at) {
                    before = effect.activity();
                    if (by_watchdog) {
                        canceller.slow_calls = 4;
                    } else {
                        device.change(store::defaults, {a(7000), 2});
                    }
                }
                effect.accept_reference(std::span(played).subspan(n * period, period));
                std::ranges::copy(effect.process(std::span(heard).subspan(n * period, period)),
                                  std::back_inserter(output));
            }
            // Dividing 7 s of samples by the block length gives 218 calls for 1536 frames and 56
            // for 6000. Reaching that shows that the processor's model really took over.
            EXPECT_GT(processor.process_calls - calls_before, 7 * 48000 / frames);
            // One allocation per command posted since the switch is expected, and nothing beyond
            // it.
            EXPECT_EQ(effect.activity().allocations - before.allocations,
                      effect.activity().posted_commands - before.posted_commands);
            const samples out = channel_of(output, 2, 0);
            ASSERT_GT(out.size(), 9 * 48000u);
            // More than 9 s came out, so the last 5 s begin over 2 s after the switch. At 20 dB
            // the echo's amplitude is down to a tenth.
            const double removed_db =
                level_db(std::span(echo).last(5 * 48000)) - level_db(std::span(out).last(5 * 48000));
            EXPECT_GE(removed_db, 20.0);
            RecordProperty(
                (testing::Message() << "echo_removed_db_" << (by_watchdog ? "watchdog_" : "model_type_") << frames)
                    .GetString(),
                std::to_string(removed_db));

            samples passed;
            for (size_t n = 0; n < spoken.size() / period; ++n) {
                // A silent reference leaves nothing to cancel, so the near end should come through
                // at about its own level.
                effect.accept_reference(samples(period));
                std::ranges::copy(effect.process(std::span(spoken).subspan(n * period, period)),
                                  std::back_inserter(passed));
            }
            const samples passed_out = channel_of(passed, 2, 0);
            ASSERT_GT(passed_out.size(), 9 * 48000u);
            const double near_end_change_db =
                level_db(std::span(passed_out).last(5 * 48000)) - level_db(std::span(near_end).last(5 * 48000));
            EXPECT_NEAR(near_end_change_db, 0.0, 3.0);
        }
    }
}

}  // namespace
}  // namespace qel::test
