#include "effects/effect_fixture.h"
#include "runtime/dump_reader.h"

namespace qel::test {
namespace {

using downlink = effect_fixture;

TEST_F(downlink, passes_audio_whatever_it_is_told_and_allocates_nothing) {
    tune({processing_on, all_log_levels});
    device[store::user].set({{a(1), 50}, {a(200), 1}});
    const samples input = noise(1.0f, 8820);
    hosted_effect effect(library, effect_id::downlink, device,
                         {.format = {44100, 2}, .mode = AUDIO_SIGNALPROCESSINGMODE_MOVIE});
    effect.warm_up(1);
    const thread_activity before = effect.activity();
    EXPECT_TRUE(same_samples(effect.run(input), input));
    EXPECT_EQ(before.posted_commands, 2u);
    EXPECT_EQ(effect.activity().allocations, before.allocations);
    EXPECT_TRUE(logged("[qel][info] [qel_apo_mfx_dl_nr::IsOutputFormatSupported] sampling rate: 44100, channels: 2"));
}

// At a rate that it sets nothing up for, the dumps take the stream as it was locked.
TEST_F(downlink, dumps_decrypt_to_the_audio_and_every_call_is_timed) {
    tune({dumps_on, timing_on});
    for (const stream_format format : {stream_format{48000, 2}, stream_format{22050, 1}}) {
        const diagnostics_folder folder;
        const size_t period = format.frames_10ms() * format.channels;
        const samples input = noise(1.0f, 25 * period);
        {
            hosted_effect effect(library, effect_id::downlink, device, {.format = format});
            effect.run(input);
            EXPECT_EQ(audio_dump<float>(folder["_render_bypass.raw"]).samples.size(), 20 * period)
                << "flushed twice so far";
            effect.call(samples(period), {.flags = BUFFER_INVALID});
        }
        for (const char* suffix : {"_render_before_preprocess.raw", "_render_bypass.raw"}) {
            const audio_dump<float> dump(folder[suffix]);
            EXPECT_TRUE(same_samples(dump.samples, input));
            EXPECT_TRUE(dump.format.channels == format.channels && dump.format.sample_rate == format.sample_rate &&
                        dump.data_bytes == 4 * input.size());
        }
        for (const char* suffix : {"_render_sp.raw", "_render_sp_comp_16k.raw", "_render_sp_comp.raw"}) {
            EXPECT_EQ(std::filesystem::file_size(folder[suffix]), 108u);
        }
        EXPECT_NE(read_file(folder["_dl_apoproc_profiling.txt"]).find("\ntotal process count: 26, apo > 10ms: "),
                  std::string::npos);
        EXPECT_TRUE(read_file(folder["_dl_apo_profiling.txt"]).starts_with("total process count: 0, lib > 5ms: 0"));
    }
}

}  // namespace
}  // namespace qel::test
