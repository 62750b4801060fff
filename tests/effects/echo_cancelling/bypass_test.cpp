// What runs while the main library does not: the source, the chain and the noise suppressor.

#include "effects/built_ins.h"
#include "effects/capture_block_view.h"
#include "effects/echo_cancelling/aecnr_fixture.h"

namespace qel::test {
namespace {

using bypass_path = aecnr_fixture;

TEST_F(bypass_path, output_equals_the_built_in_suppressor_at_its_three_rates) {
    tune({suppressor_on, {b(24), 4096}, {b(45), 0}});
    for (const uint32_t rate : {16000, 44100, 48000}) {
        const samples left = mixed(noise(0.05f, 2 * rate), near_end_speech(rate)), right = noise(1.5f, 2 * rate, 2);
        const parameters settings{{"ltnr_floor", 4096}, {"ltnr_voice_nr_over_thd_cnt_thd", 0}};
        const samples expected = interleave({suppressed(left, rate, settings), suppressed(right, rate, settings)});
        for (const uint32_t period : {rate / 100, rate / 2}) {
            hosted_effect effect = start({.format = {rate, 2}, .max_frames = period});
            effect.warm_up(1);
            EXPECT_TRUE(same_samples(effect.run(interleave({left, right}), period), expected)) << rate;
        }
    }
}

TEST_F(bypass_path, audio_passes_at_other_rates_in_raw_mode_and_in_a_format_that_was_not_set_up) {
    tune({suppressor_on, processing_on});
    const samples input = noise(1.0f, 48000);
    for (const uint32_t rate : {8000, 22050, 96000, 192000}) {
        hosted_effect effect = start({.format = {rate, 2}, .reference_channels = 2});
        effect.accept_reference(input);
        EXPECT_TRUE(same_samples(effect.run(input), input)) << rate;
    }
    hosted_effect raw = start({.mode = AUDIO_SIGNALPROCESSINGMODE_RAW});
    EXPECT_TRUE(same_samples(raw.run(input), input));
    EXPECT_EQ(raw.activity().posted_commands, 0u);

    hosted_effect relocked = start();
    relocked.warm_up();
    relocked.unlock();
    relocked.lock({48000, 4});
    EXPECT_TRUE(same_samples(relocked.run(input), input));
}

TEST_F(bypass_path, the_chain_uses_one_file_while_the_library_is_bypassed_and_another_while_it_runs) {
    add_media_library(L"VXAR3001.dll");
    tune({processing_on, {b(42), bits(3.0f)}, {b(0), 1}, {a(9987), 1}});
    write_custom("qelparam_eq.json", boost_on_mic_2);
    write_custom("qelparam_eq_ns.json",
                 R"({"mic 2": {"1000": {"def": 3}, "1001": {"def": -9}, "1002": {"def": 1000}}})");
    hosted_effect effect = start();
    const samples input = tone(1000, 0.02f, 48000, 24000);
    const auto gain_db = [&] {
        const samples output = effect.run(on_every_channel(input, 2));
        return level_db(channel_of(std::span(output).last(9600), 2, 1)) - level_db(input);
    };
    EXPECT_NEAR(gain_db(), 9.0, 0.1);
    device.change(store::user, {a(1), 50});
    device.change(store::volatiles, {b(15), 1});
    EXPECT_NEAR(gain_db(), -9.0, 0.1);
    device.disable_effects(true);
    EXPECT_NEAR(gain_db(), 9.0, 0.1) << "the chain goes on as it does before the libraries are ready";
}

TEST_F(bypass_path, short_periods_come_out_of_the_equaliser_once_each_while_the_effect_is_not_ready) {
    tune({processing_on});
    hosted_effect effect = start({.format = {48000, 1}, .mode = AUDIO_SIGNALPROCESSINGMODE_MEDIA});
    effect.warm_up(1);
    const samples input = noise(0.5f, 4800);
    EXPECT_TRUE(same_samples(effect.run(input, 240), to_float(to_int16(std::span(input).first(4800 - 240)))));
}

TEST_F(bypass_path, in_speech_mode_the_equalisers_made_for_48_khz_are_left_out_while_the_library_is_bypassed) {
    add_eq_library(L"qel_eq_s.dll");
    tune({processing_on});
    write_custom("qelparam_eq.json", boost_on_mic_2);
    hosted_effect effect = start({.format = {16000, 2}, .mode = speech_mode});
    effect.warm_up(1);
    const samples input = interleave({noise(0.5f, 8000), noise(0.5f, 8000, 2)});
    EXPECT_TRUE(same_samples(effect.run(input), input));
}

TEST_F(bypass_path, a_missing_equaliser_leaves_the_gain_control_running) {
    std::filesystem::remove(library / "qel_eq.dll");
    tune({processing_on, {b(42), bits(6.0f)}});
    hosted_effect effect = start({.format = {48000, 1}});
    effect.warm_up(1);
    const samples input = noise(0.1f, 4800);
    EXPECT_TRUE(same_samples(effect.run(input), gain_controlled(input, 48000, {{"gc_digital_gain_dB", 6}})));
    EXPECT_TRUE(logged("[qel][err] eq load lib failed\n"));
}

TEST_F(bypass_path, start_mute_endpoint_mute_and_extra_channels) {
    tune({suppressor_on, processing_on, {a(9988), 1}, {b(29), 15}, {b(45), 0}});
    hosted_effect effect = start({.format = {16000, 3}});
    const samples input = noise(0.5f, 3 * 8000);
    effect.run(std::span(input).first(2 * 480));
    const samples output = effect.run(input);
    const samples second = channel_of(output, 3, 1);
    EXPECT_EQ(std::ranges::find_if(second, [](float sample) { return sample != 0; }) - second.begin(), 240);
    EXPECT_EQ(channel_of(output, 3, 2), samples(8000));

    testing::internal::CaptureStdout();
    device.set_volume(0, true);
    effect.warm_up(1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("SET ltnr_mute_flag = 1.000000"), std::string::npos);
}

TEST_F(bypass_path, the_microphones_come_from_the_pre_processing_effect_when_it_publishes_them) {
    for (const auto& [raw_rate, rate] : {std::pair{48000u, 48000u}, {48000u, 16000u}, {8000u, 192000u}}) {
        endpoint microphones;
        hosted_effect publisher(library, effect_id::preprocess, microphones, {.format = {raw_rate, 2}});
        hosted_effect effect(library, effect_id::echo_cancelling, microphones, {.format = {rate, 2}});
        const samples raw = interleave({tone(1000, 0.5f, raw_rate, raw_rate / 100), samples(raw_rate / 100)});
        samples output;
        for (int n = 0; n < 5; ++n) {
            publisher.process(raw);
            output = effect.process(samples(rate / 50, 0.9f));
        }
        EXPECT_NEAR(level_db(channel_of(output, 2, 0)), level_db(channel_of(raw, 2, 0)), 0.1);
        EXPECT_EQ(channel_of(output, 2, 1), samples(rate / 100));
    }
}

TEST_F(bypass_path, a_shared_block_that_does_not_hold_this_period_is_ignored) {
    const samples own = noise(1.0f, 1920);
    for (const uint32_t opened_rate : {48000u, 16000u, 0u, 0xFFFFFFFFu}) {
        endpoint microphones;
        capture_block_view block(microphones, 4096);
        block.write_header({opened_rate, 2}, 0);
        block.write_samples(samples(1000, 0.5f));
        hosted_effect effect(library, effect_id::echo_cancelling, microphones, {.max_frames = 960});
        const std::pair<stream_format, uint32_t> headers[] = {
            {{48000, 2}, 0},   {{48000, 2}, 480},        {{48000, 2}, 960}, {{48000, 1}, 1920},
            {{44100, 2}, 882}, {{16000, 2}, 0xFFFFFFFF}, {{16000, 0}, 320}, {{16000, 2}, 160}};
        for (const auto& [format, frames] : headers) {
            block.write_header(format, frames);
            EXPECT_TRUE(same_samples(effect.process(own), own)) << format.sample_rate << ' ' << frames;
        }
    }
}

}  // namespace
}  // namespace qel::test
