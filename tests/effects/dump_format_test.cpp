#include "effects/echo_cancelling/aecnr_fixture.h"
#include "runtime/dump_reader.h"

namespace qel::test {
namespace {

using dump_format = aecnr_fixture;

// A dump's header describes the samples that follow it, so a dump whose stream changes format stops.
TEST_F(dump_format, a_later_lock_of_another_format_stops_the_dumps_that_take_the_stream) {
    using suffixes = std::vector<const char*>;
    const struct {
        CLSID effect;
        stream_format set_up, first, second;
        suffixes holding_the_first, left_empty;
    } cases[] = {
        {effect_id::downlink, {48000, 2}, {48000, 2}, {44100, 2}, {"_render_before_preprocess.raw"}, {}},
        {effect_id::downlink, {48000, 2}, {48000, 2}, {48000, 1}, {"_render_bypass.raw"}, {}},
        {effect_id::capture_16k, {16000, 5}, {16000, 5}, {16000, 4}, {"_speech_bypass.raw"}, {}},
        // Its chain and suppressor only run in the format that was set up, here the second.
        {effect_id::echo_cancelling,
         {48000, 2},
         {44100, 2},
         {48000, 2},
         {"_before_preprocess.raw"},
         {"_preprocess.raw", "_byps.raw"}},
    };
    for (const auto& tried : cases) {
        for (const bool dumps_turned_off : {false, true}) {
            SCOPED_TRACE(dumps_turned_off ? "dumps turned off by a second initialisation" : "dumps on");
            tune({dumps_on, processing_on, suppressor_on, all_log_levels});
            const diagnostics_folder folder;
            const samples first = noise(0.5f, 12 * tried.first.frames_10ms() * tried.first.channels);
            {
                hosted_effect effect(library, tried.effect, device);
                effect.initialize();
                effect.negotiate(tried.set_up);
                effect.lock(tried.first);
                effect.run(first);
                effect.unlock();
                if (dumps_turned_off) {
                    tune({{a(9998), 0}});
                    effect.initialize();
                }
                effect.lock(tried.second);
                effect.run(noise(0.5f, 12 * tried.second.frames_10ms() * tried.second.channels, 2));
            }
            for (const char* suffix : tried.holding_the_first) {
                const audio_dump<float> dump(folder[suffix]);
                EXPECT_EQ((stream_format{dump.format.sample_rate, dump.format.channels}), tried.first) << suffix;
                EXPECT_TRUE(same_samples(dump.samples, first)) << suffix;
            }
            for (const char* suffix : tried.left_empty) {
                EXPECT_TRUE(audio_dump<int16_t>(folder[suffix]).samples.empty()) << suffix;
            }
            EXPECT_TRUE(logged("[qel][warn] [wav_recorder] samples of " + std::to_string(tried.second.channels) +
                               " channels at " + std::to_string(tried.second.sample_rate) +
                               " Hz do not fit the header, so the dump stops\n"));
        }
    }
}

TEST_F(dump_format, an_auxiliary_input_of_another_format_stops_the_reference_dump) {
    tune({dumps_on, all_log_levels});
    const diagnostics_folder folder;
    const samples mono = noise(0.5f, 10 * 480), stereo = noise(0.5f, 10 * 960, 2);
    {
        hosted_effect effect = start({.reference_channels = 1});
        effect.accept_reference(mono);
        effect.warm_up(1);
        effect.unlock();
        ASSERT_EQ(effect.as<IApoAuxiliaryInputConfiguration>()->RemoveAuxiliaryInput(hosted_effect::reference_id),
                  S_OK);
        ASSERT_EQ(effect.add_reference({48000, 2}), S_OK);
        effect.lock({48000, 2});
        effect.accept_reference(stereo);
        effect.warm_up(1);
    }
    const audio_dump<float> dump(folder["_ref.raw"]);
    EXPECT_EQ(dump.format.channels, 1u);
    EXPECT_TRUE(same_samples(dump.samples, mono));
    EXPECT_TRUE(logged(
        "[qel][warn] [wav_recorder] samples of 2 channels at 48000 Hz do not fit the header, so the dump stops\n"));
}

}  // namespace
}  // namespace qel::test
