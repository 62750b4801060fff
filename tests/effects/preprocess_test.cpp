#include "effects/built_ins.h"
#include "effects/capture_block_view.h"

namespace qel::test {
namespace {

class preprocess : public effect_fixture {
protected:
    hosted_effect start(const stream_options& options = {}) {
        return {library, effect_id::preprocess, device, options};
    }

    // How much louder a quiet tone comes out of each channel than it went in.
    static std::array<double, 2> gains_db(hosted_effect& effect) {
        const samples input = tone(1000, 0.02f, 48000, 9600), output = effect.run(on_every_channel(input, 2));
        const auto gain = [&](uint32_t c) {
            return level_db(channel_of(std::span(output).last(9600), 2, c)) - level_db(input);
        };
        return {gain(0), gain(1)};
    }

    const samples left = noise(0.7f, 24000, 1), right = noise(0.7f, 24000, 2), stereo = interleave({left, right});
};

TEST_F(preprocess, a_band_in_the_custom_file_changes_a_tone_on_that_microphone_alone) {
    tune({processing_on});
    write_custom("qelparam_eq.json", boost_on_mic_2);
    hosted_effect effect = start();
    const auto gains = gains_db(effect);
    EXPECT_NEAR(gains[0], 0.0, 0.01);
    EXPECT_NEAR(gains[1], 6.0, 0.05);
}

TEST_F(preprocess, output_equals_the_built_ins_whatever_the_length_of_the_periods) {
    tune({{b(42), bits(9.0f)}, {b(31), bits(-12.0f)}});
    write_custom("qelparam_eq.json", boost_on_mic_2);
    const parameters gain{{"gc_digital_gain_dB", 9}, {"pre_drc_thd_db", -12}};
    const samples gain_only = interleave({gain_controlled(left, 48000, gain), gain_controlled(right, 48000, gain)});
    const samples both = interleave(
        {gain_controlled(equalised(left, {}), 48000, gain), gain_controlled(equalised(right, boost), 48000, gain)});

    for (const bool equalises : {false, true}) {
        for (const uint32_t period : {480, 240, 1, 333, 1001, 24000}) {
            tune({{a(9997), equalises}});
            hosted_effect effect = start({.max_frames = period});
            const samples output = effect.run(stereo, period);
            ASSERT_GT(output.size(), stereo.size() - 960) << period;
            EXPECT_TRUE(same_samples(output, std::span(equalises ? both : gain_only).first(output.size()))) << period;
        }
    }
}

TEST_F(preprocess, warns_in_the_same_words_whichever_parameter_file_is_missing_or_broken) {
    tune({processing_on, {a(9999), 2}});
    std::filesystem::remove(library / "qelparam.json");
    write_file(library / "qelparam_eq.json", R"({"mic 1": )");
    write_custom("qelparam_eq.json", "{");
    hosted_effect effect = start();
    EXPECT_EQ(log.take(),
              (lines{"[qel][warn] no build-in EQ parameter found\n", "[qel][warn] no custom EQ parameter found\n"}));
    effect.process(std::span(stereo).first(960));
    EXPECT_EQ(log.take(),
              (lines{"[qel][warn] fail to parse EQ parameter\n", "[qel][warn] fail to parse custom EQ parameter\n"}));
}

TEST_F(preprocess, the_gain_is_fixed_or_follows_the_volume_as_the_properties_and_the_file_say) {
    const property follows{a(9994), 1};
    const struct {
        std::vector<property> settings;
        double gain_db;
    } cases[] = {
        {{{b(42), bits(3.0f)}}, 3},           {{{b(42), bits(-3.0f)}}, 0},
        {{{b(42), bits(3.0f)}, follows}, -7}, {{}, 5},
        {{{b(42), bits(NAN)}, follows}, -5},  {{{b(42), bits(3.0f), VT_I4}}, 5},
    };
    write_custom("qelparam.json", R"({"default": {"ul_aec_nr": {"122": {"def": 5, "type": "FLOAT"}}}})");
    for (const auto& [settings, gain_db] : cases) {
        endpoint tuned;
        use_custom_folder(tuned);
        tuned[store::defaults].set(settings);
        hosted_effect effect(library, effect_id::preprocess, tuned, {});
        tuned.set_volume(-10);
        EXPECT_NEAR(gains_db(effect)[0], gain_db, 0.05);
    }
}

TEST_F(preprocess, the_compressor_can_be_switched_off_and_a_wild_threshold_is_the_default) {
    const parameters gain{{"gc_digital_gain_dB", 6}};
    tune({{b(42), bits(6.0f)}, {b(31), bits(-50.0f)}});
    EXPECT_TRUE(same_samples(start({.format = {16000, 1}}).run(left), gain_controlled(left, 16000, gain)));
    tune({{b(30), 0}});
    EXPECT_TRUE(same_samples(start({.format = {16000, 1}}).run(left),
                             gain_controlled(left, 16000, {gain[0], {"pre_drc_enable", 0}})));
}

TEST_F(preprocess, the_equaliser_goes_on_alone_when_the_gain_control_is_switched_off) {
    tune({processing_on, {a(9994), 1}});
    write_custom("qelparam_eq.json", boost_on_mic_2);
    hosted_effect effect = start();
    device.set_volume(-10);
    EXPECT_NEAR(gains_db(effect)[1], -4.0, 0.05);
    device.change(store::user, {a(9994), 0});
    EXPECT_NEAR(gains_db(effect)[1], 6.0, 0.05);
    device.disable_effects(true);
    EXPECT_TRUE(same_samples(effect.run(stereo), stereo));
}

// Initialize takes the switch as it is; a change of it counts only where the microphones are tuned.
TEST_F(preprocess, a_change_lets_the_gain_follow_the_volume_only_outside_speech_mode) {
    tune({processing_on, {a(9994), 1}});
    for (const GUID& mode : {AUDIO_SIGNALPROCESSINGMODE_DEFAULT, AUDIO_SIGNALPROCESSINGMODE_SPEECH}) {
        hosted_effect effect = start({.mode = mode});
        device.set_volume(-10);
        EXPECT_NEAR(gains_db(effect)[0], -10.0, 0.05);
        device.change(store::user, {a(9994), 1});
        EXPECT_NEAR(gains_db(effect)[0], mode == AUDIO_SIGNALPROCESSINGMODE_SPEECH ? 0.0 : -10.0, 0.05);
    }
}

TEST_F(preprocess, the_chain_stays_off_under_the_older_records) {
    tune({processing_on, {b(42), bits(6.0f)}});
    for (const record init : {record::v1, record::v2})
        EXPECT_TRUE(same_samples(start({.init = init}).run(stereo), stereo));
}

TEST_F(preprocess, microphones_are_reordered_and_scaled_in_the_output_and_in_the_shared_block) {
    tune({processing_on,
          {a(9999), 2},
          {a(9996), 0x000201},
          {b(25), bits(0.5f)},
          {b(26), bits(2.0f)},
          {b(27), bits(INFINITY)}});
    hosted_effect effect = start({.format = {16000, 3}});
    const capture_block_view block(device);
    for (const float x : {0.1f, 0.2f}) {
        const samples expected{0.5f * 0.4f, 2.0f * x, 0.3f};
        EXPECT_EQ(effect.process(samples{x, 0.3f, 0.4f}), expected);
        EXPECT_EQ(block.period(), expected);
    }
    EXPECT_EQ(block.format(), (stream_format{16000, 3}));

    EXPECT_EQ(start({.format = {16000, 2}}).process(samples{0.1f, 0.2f}), (samples{0.05f, 0.4f}));
    EXPECT_TRUE(logged("[qel][warn] invalid microphone reorder setting"));
}

TEST_F(preprocess, the_start_is_muted_for_the_time_that_the_property_says) {
    tune({{b(3), 500}, {b(4), 15}});
    samples expected = stereo;
    std::fill_n(expected.begin(), 2 * 720, 0.0f);
    hosted_effect effect = start();
    const capture_block_view block(device);
    for (size_t at = 0; at < 3 * 960; at += 960) {
        EXPECT_TRUE(
            same_samples(effect.process(std::span(stereo).subspan(at, 960)), std::span(expected).subspan(at, 960)));
        EXPECT_TRUE(same_samples(block.period(), std::span(expected).subspan(at, 960)));
    }
}

TEST_F(preprocess, a_format_other_than_the_one_set_up_passes_unchanged_and_is_published_as_it_is) {
    tune({processing_on, {b(42), bits(6.0f)}, {a(9996), 0x0001}, {b(3), 100}});
    for (const stream_format locked : {stream_format{48000, 1}, {48000, 4}, {44100, 2}}) {
        hosted_effect effect(library, effect_id::preprocess, device);
        effect.initialize();
        effect.negotiate({22050, 2});
        effect.negotiate({48000, 2});
        effect.lock(locked, 600);
        const auto input = std::span(stereo).first(600 * locked.channels);
        EXPECT_TRUE(same_samples(effect.process(input), input));
        const capture_block_view block(device);
        EXPECT_EQ(block.format(), locked);
        EXPECT_TRUE(same_samples(block.period(), input));
    }
}

// What the block holds may be another instance's period, which its reader should go on taking.
TEST_F(preprocess, a_period_that_an_older_block_has_no_room_for_leaves_the_block_as_it_is) {
    capture_block_view block(device, 4096);
    {
        hosted_effect effect = start({.max_frames = 960});
        effect.process(std::span(stereo).first(960));
        EXPECT_EQ(block.period().size(), 960u);
        const samples others_period{0.25f, -0.25f};
        block.write_header({48000, 2}, 1);
        block.write_samples(others_period);
        effect.process(std::span(stereo).first(1920));
        EXPECT_EQ(block.period(), others_period);
        effect.process(std::span(stereo).first(960));
        EXPECT_TRUE(same_samples(block.period(), std::span(stereo).first(960)));
    }
    EXPECT_EQ(block.period().size(), 0u) << "a reader would repeat the last period for ever";
}

TEST_F(preprocess, keeps_one_duplicate_of_the_latest_effects_event) {
    const hosted_effect effect = start();
    const unique_handle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    const size_t handles = open_handles();
    GUID* ids;
    AUDIO_SYSTEMEFFECT* entries;
    UINT count;
    effect.as<IAudioSystemEffects3>()->GetEffectsList(&ids, &count, event.get());
    effect.as<IAudioSystemEffects3>()->GetControllableSystemEffectsList(&entries, &count, event.get());
    EXPECT_EQ(open_handles(), handles + 1);
    EXPECT_EQ(effect.as<IAudioSystemEffects3>()->GetEffectsList(&ids, &count, reinterpret_cast<HANDLE>(0x7770)),
              E_HANDLE);
    EXPECT_EQ(open_handles(), handles);
}

TEST_F(preprocess, steady_periods_allocate_nothing) {
    tune({processing_on, {a(9994), 1}});
    hosted_effect effect = start();
    effect.warm_up();
    const uint64_t allocations = effect.activity().allocations;
    ASSERT_GT(allocations, 0u);
    device.set_volume(-3);
    effect.run(stereo, 333);
    EXPECT_EQ(effect.activity().allocations, allocations);
}

}  // namespace
}  // namespace qel::test
