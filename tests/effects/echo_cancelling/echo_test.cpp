// The road through the main library: alignment, continuity and the reference.

#include <numbers>

#include "effects/echo_cancelling/aecnr_fixture.h"
#include "engine/loopback_device.h"

namespace qel::test {
namespace {

// Feeds an effect with reference and microphones period by period, and judges what comes out or
// what reached the library. The first fixture runs a canceller on speech and compares levels in
// dB, with the reference coming from a loopback device or the auxiliary input. The second puts
// controllable libraries in its place, whose callbacks record blocks, replace the output or hold
// up the worker, so that delay, breaks and the distance between reference and microphone can be
// measured. In both, libraries and settings must be in place before the effect starts, and a
// period's reference is handed over before its microphones.
struct call_setup {
    const char* name;
    uint32_t rate_hz;
    GUID mode;
    std::optional<stream_format> loopback_mix = {};  // Otherwise the reference comes through the auxiliary input.
};

class echo : public aecnr_fixture, public testing::WithParamInterface<call_setup> {
protected:
    // The base classes and the member initialisers run before this body, so `rate` and `mix` are
    // ready although they are declared further down. The order of the steps matters: the canceller
    // must lie in the folder, and the loopback device must exist, by the time the effect is made.
    // A setup with a mix gets the v2 record and no reference channels, one without gets v3 and two
    // channels, so the reference has one road in.
    echo() {
        // Both names hold the same canceller, so the measurements do not depend on which of them a
        // mode makes the effect load. copy_file refuses a target that exists, so the folder must
        // not hold these names yet.
        for (const char* name : {"VXAR3001.dll", "VXDR3001.dll"})
            std::filesystem::copy_file(program_folder() / "echo_canceller.dll", library / name);
        switch_on();
        if (mix) speakers.emplace(*mix);
        effect.emplace(library, effect_id::echo_cancelling, device,
                       stream_options{.format = {rate, 2},
                                      .init = mix ? record::v2 : record::v3,
                                      .mode = GetParam().mode,
                                      .reference_channels = mix ? 0u : 2u});
    }

    // Plays the far end while the microphones hear `heard`, and returns the first channel of the output. Channels of a
    // mix beyond the first two carry something else, which must not be taken for the reference.
    samples play(const samples& far_end, const samples& heard, size_t silent_periods_from = SIZE_MAX) {
        // One plane for each channel of the reference: two for the auxiliary input, or as many as
        // the mix has. All start as the far end. With six channels the next loop overwrites planes
        // 2 to 5, and with a mono mix it does not run.
        std::vector planes(mix ? mix->channels : 2, far_end);
        for (size_t c = 2; c < planes.size(); ++c) planes[c] = noise(0.5f, far_end.size());
        const samples played = interleave(planes), microphones = on_every_channel(heard, 2);
        // Both sizes are 10 ms, counted in samples over all channels, so the same n picks the same
        // stretch of time from both signals. A mix of six channels at 44100 Hz gives 441 * 6 =
        // 2646, beside 480 * 2 = 960 for microphones at 48000 Hz.
        const size_t played_period = reference_rate / 100 * planes.size(), period = rate / 100 * 2;
        samples output;
        // The microphones set the number of periods, and a remainder shorter than a period is
        // dropped. `played` must cover as many periods, since subspan requires its range to lie
        // within the span.
        for (size_t n = 0; n < microphones.size() / period; ++n) {
            const bool plain = plain_records_by_turns && n % 2 == 1;
            const auto reference = std::span(played).subspan(n * played_period, played_period);
            // A loopback setup has no record for its reference, so there the plain turn shows on
            // the microphones alone.
            mix ? (*speakers)->play(reference) : effect->accept_reference(reference, {.plain_record = plain});
            const auto input = std::span(microphones).subspan(n * period, period);
            // With the default SIZE_MAX the first comparison fails, so the sum that wraps to 29
            // has no effect. With 50, periods 50 to 79 go in flagged silent while the reference
            // plays on, and their output is not collected, which makes the result 0.3 s shorter.
            if (n >= silent_periods_from && n < silent_periods_from + 30) {
                effect->call(input, {.flags = BUFFER_SILENT});
            } else {
                std::ranges::copy(effect->process(input, {.plain_records = plain}), std::back_inserter(output));
            }
        }
        return channel_of(output, 2, 0);
    }

    // After the first five seconds of ten.
    double echo_removed_db(size_t silent_periods_from = SIZE_MAX) {
        // The far end is made at the microphones' rate for the room and again at the reference's
        // rate for playing, so that the test needs no resampler of its own between the two.
        const samples heard = through_room(far_end_speech(rate), rate);
        const samples output = play(far_end_speech(reference_rate), heard, silent_periods_from);
        // Ten seconds go in. Thirty silent periods leave 9.7 s to collect, so the limit of 9.5 s
        // leaves another 0.2 s for delay.
        EXPECT_GT(output.size(), 9.5 * rate);
        // Levels over the last five seconds are compared rather than samples, so a constant delay
        // hardly matters. An echo heard at -20 dB that leaves at -45 dB counts as 25 dB removed,
        // and a negative result would mean that it came out louder.
        return level_db(std::span(heard).last(5 * rate)) - level_db(std::span(output).last(5 * rate));
    }

    // How much the near end's level changes on its way through, while the far end is silent.
    double near_end_change_db(size_t silent_periods_from = SIZE_MAX) {
        const samples near_end = near_end_speech(rate);
        // The far end is ten seconds of zeros, so the reference keeps arriving and just its
        // content is missing. A result of -2 means that the near end left 2 dB quieter than it
        // came.
        return level_db(play(samples(10 * reference_rate), near_end, silent_periods_from)) - level_db(near_end);
    }

    // Members are initialised in the order of their declaration, and reference_rate reads mix, so
    // mix has to stay ahead of it. They are destroyed in reverse, so the effect goes before the
    // speakers that it may be capturing.
    const uint32_t rate = GetParam().rate_hz;
    const std::optional<stream_format> mix = GetParam().loopback_mix;
    const uint32_t reference_rate = mix ? mix->sample_rate : 48000;
    std::optional<loopback_device> speakers;
    std::optional<hosted_effect> effect;
    bool plain_records_by_turns = false;  // Otherwise the engine hands the longer form, which says when.
};

// Both measurements go through one effect, so the near end meets a canceller that has already
// worked through ten seconds of echo. The second check keeps an effect that mutes everything from
// passing on the strength of the first.
TEST_P(echo, is_removed_while_the_near_end_passes) {
    const double removed_db = echo_removed_db();
    EXPECT_GE(removed_db, 20.0);
    const double near_end_change = near_end_change_db();
    EXPECT_NEAR(near_end_change, 0.0, 3.0);
    RecordProperty("echo_removed_db", std::to_string(removed_db));
    RecordProperty("near_end_change_db", std::to_string(near_end_change));
    // Destroying the effect must end its capture. Without a mix `speakers` is empty and the
    // condition below is false at once, so the check has a bearing on the loopback setups alone.
    effect.reset();
    EXPECT_FALSE(speakers && (*speakers)->capturing);
}

TEST_P(echo, is_still_removed_after_the_microphones_were_silent_for_a_while) {
    // Periods 50 to 79 lie between 0.5 and 0.8 s, well before the five seconds that are measured.
    // A reference that lost its place against the microphones during the silence would show as
    // echo that is still there at the end.
    const double removed_db = echo_removed_db(50);
    EXPECT_GE(removed_db, 20.0);
    // Silence that removes all of the echo would remove the near end too.
    const double near_end_change = near_end_change_db(50);
    EXPECT_NEAR(near_end_change, 0.0, 3.0);
    RecordProperty("echo_removed_db", std::to_string(removed_db));
    RecordProperty("near_end_change_db", std::to_string(near_end_change));
}

// A plain record carries no time, and the step from or to it is no gap in the input, for which the reference would be
// cleared.
TEST_P(echo, is_still_removed_when_every_other_record_is_plain) {
    // play() reads this in each period, so it has to be set before the measurement. Periods 1, 3,
    // 5 and so on are then plain, and the even ones are not.
    plain_records_by_turns = true;
    const double removed_db = echo_removed_db();
    EXPECT_GE(removed_db, 20.0);
    RecordProperty("echo_removed_db", std::to_string(removed_db));
}

// The prefix is empty, so a test is told apart by the setup's name, which GoogleTest needs to be
// unique and made of letters, digits and underscores. The rate in a name is that of the
// microphones, except in the last, where 44100 is the mix's. Pairs such as 44100 beside 48000 make
// the two signals arrive at different rates.
INSTANTIATE_TEST_SUITE_P(
    , echo,
    testing::Values(call_setup{"auxiliary_48000", 48000, AUDIO_SIGNALPROCESSINGMODE_COMMUNICATIONS},
                    call_setup{"auxiliary_44100", 44100, AUDIO_SIGNALPROCESSINGMODE_DEFAULT},
                    call_setup{"auxiliary_inline", 16000, speech_mode},
                    call_setup{"loopback_48000", 48000, AUDIO_SIGNALPROCESSINGMODE_DEFAULT, {{48000, 2}}},
                    call_setup{"loopback_44100", 44100, AUDIO_SIGNALPROCESSINGMODE_DEFAULT, {{48000, 1}}},
                    call_setup{"loopback_inline", 16000, speech_mode, {{48000, 2}}},
                    call_setup{
                        "loopback_of_six_channels_at_44100", 48000, AUDIO_SIGNALPROCESSINGMODE_DEFAULT, {{44100, 6}}}),
    [](const auto& info) { return info.param.name; });

// Measures the road with signals whose shape is known beforehand: a tone shows breaks, and a click
// shows how late it is.
class block_pipeline : public aecnr_fixture {
protected:
    // The largest error in predicting each sample of a pure tone from the two before it, which any gap or repeat
    // spoils.
    static double worst_join(std::span<const float> output, double frequency_hz, uint32_t rate_hz) {
        // A sampled sine obeys x[n] = 2 cos(w) x[n-1] - x[n-2] whatever its phase and level, so a
        // constant delay or gain is no error here. For 437 Hz at 48000 Hz the factor is about
        // 1.9967. One repeated sample at a zero crossing of a tone of 0.5 misses by about 0.029,
        // far above the 0.001 that the tests allow.
        const double factor = 2 * std::cos(2 * std::numbers::pi * frequency_hz / rate_hz);
        double worst = 0;
        // Fewer than three samples leave nothing to predict and give 0, so the tests check apart
        // from this that enough came out.
        for (size_t n = 2; n < output.size(); ++n)
            worst = std::max(worst, std::abs(factor * output[n - 1] - output[n - 2] - output[n]));
        return worst;
    }

    // Plays a click amid silence, and returns how much later it comes out. What was played before has come out by then.
    static double delay_ms(hosted_effect& effect, size_t frames, uint32_t period_frames = 0) {
        const stream_format format = effect.format();
        samples click(frames);
        // The first half of the silence lets earlier output drain, and the second half is where
        // the click is looked for. The delay must therefore be shorter than half of `frames`, or
        // the click is still queued when the run ends.
        click[frames / 2] = 0.5f;
        const samples heard =
            channel_of(effect.run(on_every_channel(click, format.channels), period_frames), format.channels, 0);
        const auto after = std::span(heard).subspan(frames / 2);
        // A resampler's filter spreads the click over samples of either sign, so the largest
        // magnitude marks its place. With 48000 frames, a peak at index 25440 is 1440 after the
        // middle, which is 30 ms at 48000 Hz.
        const auto loudest = std::ranges::max_element(after, {}, [](float sample) { return std::abs(sample); });
        return 1000.0 * double(loudest - after.begin()) / format.sample_rate;
    }
};

TEST_F(block_pipeline, a_tone_joins_without_gap_or_repeat_and_the_delay_does_not_grow) {
    for (const wchar_t* name : {L"VXAR3001.dll", L"VXDR3001.dll", L"VXAR3007.dll"}) add_media_library(name);
    add_comp_library(L"VXAR3005.dll");
    // 20000 frames are 416.7 ms at 48 kHz, far longer than the 10 ms period of the case with flags
    // 2, so there the block and not the period decides the limit on the delay.
    add_comp_library(L"VXAR3002.dll").frame_length = 20000;
    tune({{a(9976), 1}});
    const struct {
        uint32_t rate_hz, period, flags;
        double block_ms = 16;  // Of the library that the flags choose.
        GUID mode = AUDIO_SIGNALPROCESSINGMODE_DEFAULT;
    } cases[] = {{48000, 480, 1},
                 {44100, 333, 1},
                 {8000, 80, 0x10000},
                 {192000, 1920, 1},
                 {48000, 24000, 0x10000},
                 {48000, 480, 2, 20000 / 48.0},
                 {48000, 480, 0x20000},
                 {16000, 160, 0, 16, speech_mode},
                 {16000, 8000, 0, 16, speech_mode}};
    for (const auto& [rate_hz, period, flags, block_ms, mode] : cases) {
        SCOPED_TRACE(testing::Message() << rate_hz << " Hz, " << period << " frames, flags " << flags);
        switch_on(flags);
        hosted_effect effect = start({.format = {rate_hz, 1}, .max_frames = period, .mode = mode});
        effect.warm_up();
        // Rounded down to whole periods, so that the second run goes on exactly where the first
        // stopped. 44100 Hz with 333 frames gives 132300 / 333 = 397 periods, or 132201 frames.
        const size_t stretch = 3 * rate_hz / period * period;
        const samples input = tone(437, 0.5f, rate_hz, 2 * stretch);
        samples output = effect.run(std::span(input).first(stretch), period);
        const samples later = effect.run(std::span(input).last(stretch), period);
        // A queue that kept filling would hold part of the second stretch back. Its length may
        // differ from what went in by 10 ms at the most.
        EXPECT_NEAR(later.size(), stretch, rate_hz / 100);
        output.insert(output.end(), later.begin(), later.end());
        // Both runs are joined before the checks, so a break between them counts too. The first
        // tenth of a second, 4800 frames at 48 kHz, is left out, since the onset of a tone does
        // not follow the recurrence in worst_join().
        const auto steady = std::span(output).subspan(rate_hz / 10);
        EXPECT_LT(worst_join(steady, 437, rate_hz), 0.001);
        EXPECT_NEAR(level_db(steady), level_db(input), 0.1);

        // The output is as late as the frames queued ahead of it, and the resamplers' filters. The queues hold the two
        // periods before the library first ran, or two of its blocks, whichever is more; the worker's output comes a
        // period later.
        const double delay = delay_ms(effect, stretch, period), period_ms = 1000.0 * period / rate_hz;
        // The last 20 ms are the allowance for the filters. At 48000 Hz with 480 frames the limit
        // is 2 * 16 + 10 + 20 = 62 ms, with 24000 frames it is 2 * 500 + 500 + 20 = 1520 ms, and
        // with the long block 2 * 416.7 + 10 + 20 = 863 ms.
        EXPECT_LT(delay, 2 * std::max(period_ms, block_ms) + period_ms + 20);
        RecordProperty(
            (testing::Message() << "delay_ms_" << rate_hz << '_' << period << "_flags_" << flags).GetString(),
            std::to_string(delay));
    }
}

// One effect lives through all the patterns, so each starts from the state that the one before
// left behind. The bursts of 30000 frames every 50 periods bring 600 a period where the microphone
// has 480, while 100 frames a period, or 480 every seventh, bring too few. The two entries with 0
// cover a reference that has not begun and one that has stopped.
TEST_F(block_pipeline, reference_that_stops_starts_late_or_comes_in_bursts_does_not_stall_the_microphone) {
    add_media_library(L"VXAR3001.dll");
    switch_on();
    hosted_effect effect = start({.reference_channels = 2});
    run_in(effect);
    const samples period(960, 0.25f);
    // Frames of reference, and how many periods apart they come.
    for (const auto& [frames, interval] : {std::pair{0, 1}, {480, 1}, {100, 1}, {30000, 50}, {480, 7}, {0, 1}}) {
        size_t delivered = 0;
        for (int n = 0; n < 100; ++n) {
            if (frames > 0 && n % interval == 0) effect.accept_reference(samples(2 * frames, 0.5f));
            delivered += effect.process(period).size();
        }
        // 100 periods go in and 94 have to come out, so a change of pattern may hold back 60 ms,
        // but the effect may not go on waiting for reference that is missing.
        EXPECT_GE(delivered, 94 * period.size()) << frames;
    }
}

// The reference scale applies only to 16-bit samples.
TEST_F(block_pipeline, libraries_get_the_microphones_and_references_that_they_declare) {
    // The microphones carry 0.1, 0.2 and 0.3. With b(0) at 2 the first input of the library is
    // expected to be channel 2, at 0.3. With b(1) at 9, which is no channel of a stream of three,
    // the second is expected at 0.1, the level of channel 0.
    tune({{b(0), 2}, {b(1), 9}, {b(21), bits(0.5f)}});
    // The supplied reference is 0.1 and 0.7. A library with one reference gets their mean, 0.4,
    // and one with two gets a single supplied channel twice. For 16-bit samples the scale of 0.5
    // divides: 0.1 becomes 0.2, 0.4 becomes 0.8, and 0.7 would become 1.4 but stops at full scale,
    // 1.0.
    const struct {
        uint32_t inputs, references, supplied_references;
        std::array<float, 3> input_levels;
        std::array<float, 2> int16_reference_levels, float_reference_levels;
    } cases[] = {{3, 2, 2, {0.3f, 0.1f, 0.1f}, {0.2f, 1.0f}, {0.1f, 0.7f}},
                 {1, 1, 2, {0.3f}, {0.8f}, {0.4f}},
                 {2, 2, 1, {0.3f, 0.1f}, {0.2f, 0.2f}, {0.1f, 0.1f}},
                 {1, 0, 2, {0.3f}, {}, {}}};
    // Runs the table once for each sample type. `full_scale` both selects the type and brings the
    // recorded samples back to the range of the expected levels.
    const auto check = [&]<class Sample>(library_control& canceller, uint32_t library_flags, Sample full_scale) {
        switch_on(library_flags);
        for (const auto& expected : cases) {
            // The counts are set before start(), so that the effect finds them when it loads the
            // library.
            canceller.input_channels = expected.inputs;
            canceller.reference_channels = expected.references;
            heard_blocks<Sample> heard(canceller);
            hosted_effect effect = start({.format = {48000, 3}, .reference_channels = expected.supplied_references});
            std::vector reference{samples(480, 0.1f), samples(480, 0.7f)};
            // For one supplied channel this drops the plane at 0.7, which leaves 0.1 to be heard
            // twice.
            reference.resize(expected.supplied_references);
            samples output;
            for (int n = 0; n < 20; ++n) {
                effect.accept_reference(interleave(reference));
                output = effect.process(interleave({samples(480, 0.1f), samples(480, 0.2f), samples(480, 0.3f)}));
            }
            // A channel that the library did not get has no samples and reads as 0, which matches
            // the elements that the table leaves out. The last sample is taken, by which time
            // twenty periods have gone past the start. A 16-bit 6553 reads as 6553 / 32767 = 0.2.
            const auto last = [&](const std::vector<Sample>& heard_samples) {
                return heard_samples.empty() ? 0.0 : heard_samples.back() / double(full_scale);
            };
            const auto& reference_levels =
                std::is_same_v<Sample, float> ? expected.float_reference_levels : expected.int16_reference_levels;
            for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(last(heard.inputs[c]), expected.input_levels[c], 0.001);
            for (size_t c = 0; c < 2; ++c) EXPECT_NEAR(last(heard.references[c]), reference_levels[c], 0.001);
            // The first input, at 0.3, must come back on all three channels of the stream.
            for (const float sample : output) ASSERT_NEAR(sample, 0.3f, 0.001);
        }
    };
    check(add_media_library(L"VXAR3001.dll"), 1, int16_t{32767});
    check(add_comp_library(L"VXAR3005.dll"), 0x10000, 1.0f);
}

TEST_F(block_pipeline, a_reference_that_is_flagged_silent_is_silence_whatever_its_buffer_holds) {
    heard_blocks<int16_t> heard(add_media_library(L"VXAR3001.dll"));
    switch_on();
    hosted_effect effect = start({.reference_channels = 2});
    for (int n = 0; n < 20; ++n) {
        // The buffer holds 0.5 on purpose: an effect that read it despite the flag would hand the
        // library something other than zero.
        effect.accept_reference(samples(960, 0.5f), BUFFER_SILENT);
        effect.warm_up(1);
    }
    // This has to stop the test when it fails, since the maximum of an empty range is undefined.
    // It also shows that blocks did reach the library.
    ASSERT_GT(heard.references[0].size(), 2000u);
    EXPECT_EQ(std::ranges::max(heard.references[0]), 0);
}

TEST_F(block_pipeline, only_a_stereo_stream_gets_the_second_output_of_a_library) {
    library_control& canceller = add_comp_library(L"VXAR3005.dll");
    canceller.output_channels = 2;
    canceller.reference_channels = 0;
    canceller.on_process_float = [](void*, const library_blocks<float>& blocks) {
        std::ranges::fill(blocks.outputs[0], 0.25f);
        std::ranges::fill(blocks.outputs[1], 0.5f);
    };
    switch_on(0x10000);
    // The size of `frame` doubles as the channel count, and its values are what one frame of
    // output must hold. Mono and three channels repeat the first output, 0.25, and stereo alone
    // takes 0.5 on its second channel. After the run-in a call of a single frame is enough to see
    // it.
    for (const samples& frame : {samples{0.25f}, {0.25f, 0.5f}, {0.25f, 0.25f, 0.25f}}) {
        hosted_effect effect = start({.format = {48000, uint32_t(frame.size())}, .reference_channels = 1});
        run_in(effect, 1);
        EXPECT_EQ(effect.process(samples(frame.size())), frame);
    }
}

TEST_F(block_pipeline, a_library_that_does_not_take_float_blocks_is_not_run) {
    library_control& canceller = add_comp_library(L"VXAR3005.dll");
    switch_on(0x10000);
    const samples input = noise(1.0f, 9600);
    // Each pair spoils one property: samples of 2 bytes where a float has 4, or blocks of no
    // frames. Either must be enough to turn the library down, and the input then comes out as it
    // went in, even at 44100 Hz.
    for (const auto& [sample_size, frame_length] : {std::pair{2, 768}, {4, 0}}) {
        canceller.sample_size = sample_size;
        canceller.frame_length = frame_length;
        EXPECT_TRUE(same_samples(start({.format = {44100, 2}}).run(input), input));
    }
    // Zero covers the loading too, where a library that is accepted gets one call.
    EXPECT_EQ(canceller.process_calls, 0);
}

TEST_F(block_pipeline, no_real_time_call_waits_for_a_library_nor_enters_it_beside_the_worker) {
    const diagnostics_folder folder;
    const std::pair<library_control*, uint32_t> libraries[] = {{&add_media_library(L"VXAR3001.dll"), 1},
                                                               {&add_comp_library(L"VXAR3005.dll"), 0x10000}};
    for (const auto& [canceller, flags] : libraries) {
        switch_on(flags);
        hosted_effect effect = start();
        run_in(effect);
        const double steady_delay_ms = delay_ms(effect, 48000);
        held_call call(*canceller);
        const samples period(960, 0.25f);
        // Leaves the worker inside the library. Both events are cleared before any audio goes in,
        // so that the wait ends on a new entry and not on an old one, and the four periods supply
        // enough audio for a block.
        const auto hold_the_worker = [&] {
            call.released.reset();
            call.entered.reset();
            for (int n = 0; n < 4; ++n) effect.call(period);
            call.entered.wait();
        };

        hold_the_worker();
        device.change(store::user, {a(1), 80});
        // The library is released by this same thread, so a call that waited for it would hang the
        // test. Three seconds of audio pass, and the new level must stay out of the library until
        // the worker has left it: 0.5 before the release, 0.8 after.
        for (int n = 0; n < 300; ++n) effect.call(period);
        EXPECT_EQ(canceller->parameters.get("ainr2_suppress_level_knob"), 0.5f);
        call.released.set();
        effect.settle();
        EXPECT_FLOAT_EQ(*canceller->parameters.get("ainr2_suppress_level_knob"), 0.8f);
        EXPECT_EQ(effect.run(samples(100 * 960)).size(), 100 * 960u);
        // What the library catches up after three seconds must not stay in the call as lasting delay.
        const double later_delay_ms = delay_ms(effect, 48000);
        EXPECT_LT(later_delay_ms, 2 * steady_delay_ms);
        RecordProperty((testing::Message() << "delay_ms_after_stall_flags_" << flags).GetString(),
                       std::to_string(later_delay_ms));

        // The algorithm dump asks the library for its parameters, and waits for the worker to leave it. One dump at a
        // time, so that a stalled library holds no more than one thread of the work queue.
        hold_the_worker();
        device.change(store::volatiles, {a(9972), 1});
        // Read after the request is made, so the difference covers the hundred periods alone. A
        // request that was posted anew in each period would raise it by about a hundred.
        const uint64_t posted = effect.activity().posted_commands;
        for (int n = 0; n < 100; ++n) effect.call(period);
        // The dump, and the voice-activity status that the change to bypass clears.
        EXPECT_LE(effect.activity().posted_commands - posted, 2u);
        call.released.set();
        effect.settle();
        EXPECT_EQ(device[store::volatiles].get(a(9972)), 0u);
        EXPECT_EQ(canceller->overlapping_calls, 0);
        // Puts the level back to 50, since the next library is expected to start at 0.5 too.
        device.change(store::user, {a(1), 50});
    }
}

// The microphone and the reference carry the same rising ramp, so their difference at the library is their distance.
// A reference that is flagged silent is silence, but it keeps its place in time.
TEST_F(block_pipeline, microphone_and_reference_keep_their_distance_through_stalls_and_silence) {
    library_control& canceller = add_comp_library(L"VXAR3005.dll");
    // The callback captures nothing, so what it reports lives in a static. The values are atomic
    // because the library runs on the worker while the test reads them.
    static struct {
        std::atomic<float> distance, reference;
        event running;
    } seen;
    canceller.on_process_float = [](void*, const library_blocks<float>& blocks) {
        seen.running.wait();
        seen.reference = blocks.references[0].back();
        // Sample number k of the ramp has the value k, so this difference is a distance in frames,
        // positive when the reference is ahead. A microphone block that ends at 4800 beside a
        // reference that ends at 5280 gives 480, one period.
        seen.distance = seen.reference - blocks.inputs[0].back();
    };
    switch_on(0x10000);
    tune({{a(9997), 0}});  // The equaliser would clip the ramp.
    for (const bool loopback : {false, true}) {
        SCOPED_TRACE(loopback ? "loopback" : "auxiliary input");
        // Must be set before start(), or the first call into the library would wait with nothing
        // left to release it.
        seen.running.set();
        std::optional<loopback_device> speakers;
        if (loopback) speakers.emplace(stream_format{48000, 1});
        hosted_effect effect = start({.format = {48000, 1},
                                      .init = loopback ? record::v2 : record::v3,
                                      .reference_channels = loopback ? 0u : 1u});
        // Shared by all calls of play(), so the ramp runs on over the whole turn. It stays well
        // below 2^24, up to which a float holds every whole number, so the distances can be
        // compared exactly.
        float position = 0;
        const auto play = [&](int periods, bool settles, APO_BUFFER_FLAGS microphone = BUFFER_VALID,
                              bool silent_reference = false) {
            for (samples ramp(480); periods > 0; --periods) {
                std::ranges::generate(ramp, [&] { return ++position; });
                if (loopback) {
                    (*speakers)->play(ramp, silent_reference ? AUDCLNT_BUFFERFLAGS_SILENT : 0);
                } else {
                    effect.accept_reference(ramp, silent_reference ? BUFFER_SILENT : BUFFER_VALID);
                }
                effect.call(ramp, {.flags = microphone});
                // Waiting after a period keeps the library in step with the ramp. The stalled
                // stretch has to go without it, since the worker cannot settle while `running` is
                // clear.
                if (settles) effect.settle();
            }
            return seen.distance.load();
        };
        const float distance = play(20, true);
        EXPECT_EQ(distance, 480) << "the restart drops one period's reference, which then leads";

        play(30, true, BUFFER_SILENT);
        EXPECT_EQ(play(20, true), distance);
        // Here neither signal moves on: the microphone is silent, no reference is delivered and
        // the ramp stands still. The distance must come through this as well as through the
        // silence above, where the reference played on.
        for (int n = 0; n < 30; ++n) effect.call(samples(480), {.flags = BUFFER_SILENT});
        EXPECT_EQ(play(20, true), distance);
        play(30, true, BUFFER_VALID, true);
        EXPECT_EQ(seen.reference, 0) << "a silent reference is heard as silence";
        EXPECT_EQ(play(20, true), distance);
        seen.running.reset();
        // One second of both signals piles up in front of the held library. Whatever the effect
        // drops then, it must drop equally from both, or the distance afterwards would differ.
        play(100, false);
        seen.running.set();
        effect.settle();
        EXPECT_EQ(play(20, true), distance);
    }
}

// The auxiliary input's buffer holds what its connection said, whatever count of frames the engine gives: that much is
// taken, so that microphone and reference keep their distance. The engine is told of it once, when the claims begin.
TEST_F(block_pipeline, a_reference_delivery_that_claims_more_than_its_buffer_is_taken_up_to_the_buffer) {
    library_control& canceller = add_comp_library(L"VXAR3005.dll");
    static std::atomic<float> distance;
    canceller.on_process_float = [](void*, const library_blocks<float>& blocks) {
        distance = blocks.references[0].back() - blocks.inputs[0].back();
    };
    switch_on(0x10000);
    tune({{a(9997), 0}, all_log_levels});
    hosted_effect effect = start({.format = {48000, 1}, .reference_channels = 1, .reference_frames = 480});
    float position = 0;
    const auto play = [&](int periods, const delivery_options& delivery) {
        for (samples ramp(480); periods > 0; --periods) {
            std::ranges::generate(ramp, [&] { return ++position; });
            effect.accept_reference(ramp, delivery);
            effect.call(ramp);
            effect.settle();
        }
        return distance.load();
    };
    const float honest_distance = play(20, {});
    // The three claims come to 481, 100480 and 0xFFFFFFFF frames, the last being the largest that
    // 32 bits hold, so that adding anything to it would wrap. The one with 481 has to come first,
    // since the single warning quotes it.
    const delivery_options lies[] = {
        {.extra_frames = 1}, {.extra_frames = 100'000}, {.flags = BUFFER_SILENT, .extra_frames = 0xFFFFFFFF - 480}};
    // Thirty deliveries in all. Taking a frame more or less than 480 from any of them would move
    // the reference and show in the distance below.
    for (const delivery_options& lie : lies) play(10, lie);
    EXPECT_EQ(play(20, {}), honest_distance);
    EXPECT_EQ(log.count("aux input frame count:"), 1u);
    EXPECT_TRUE(logged("[qel][warn] aux input frame count:481 exceeds buffer size:480"));
}

TEST_F(block_pipeline, a_gap_in_speech_mode_is_logged_and_loses_no_audio) {
    add_media_library(L"VXDR3001.dll");
    tune({processing_on, all_log_levels});
    hosted_effect effect = start({.format = {16000, 1}, .mode = speech_mode});
    run_in(effect);
    EXPECT_TRUE(logged("[qel][dbg] frame_lost_th:150000"));
    const samples input = tone(437, 0.5f, 16000, 16000);
    samples output = effect.run(std::span(input).first(8000));
    // Times are in units of 100 ns, so this is 10 ms. Together with the period of 10 ms the
    // interval becomes 200000, which is over the threshold of 150000 that was logged at the start.
    effect.lose_time(100'000);
    const samples later = effect.run(std::span(input).last(8000));
    EXPECT_EQ(log.count("input frame lose"), 1u);
    EXPECT_TRUE(logged("[qel][warn] input frame lose, time interval:200000, acc_lost_time:200000, ref_buf_size:0"));
    // After the gap the library waits two periods again, and then the tone goes on as loud as it went in.
    EXPECT_NEAR(later.size(), 8000 - 2 * 160, 80);
    EXPECT_NEAR(level_db(later), level_db(input), 0.1);
    // Joined to the first half to show that the 320 frames missing from the count are not cut out
    // of the tone: it goes on across the gap without a break.
    output.insert(output.end(), later.begin(), later.end());
    EXPECT_LT(worst_join(std::span(output).subspan(1600), 437, 16000), 0.001);
}

TEST_F(block_pipeline, loopback_that_fails_is_given_up_and_the_microphone_goes_on) {
    add_media_library(L"VXAR3001.dll");
    switch_on();
    // A mix at 22050 Hz is expected to fail while the capture is set up, and one at 48000 Hz at
    // the first read. One message each means that the effect does not try again in later periods.
    for (const auto& [rate_hz, message] :
         {std::pair{22050u, "loopback init failed!"}, {48000u, "loopback get data failed!"}}) {
        const loopback_device speakers({rate_hz, 2});
        speakers->unplugged = true;
        hosted_effect effect = start({.init = record::v2});
        run_in(effect);
        EXPECT_EQ(effect.run(samples(9600)).size(), 9600u);
        EXPECT_EQ(log.count(message), 1u);
    }
}

// A packet can be no larger than the client's buffer, so one that claims more ends the capture. A client that never
// runs dry holds a period for a buffer's worth at the most, and its reference comes through once it has some.
TEST_F(block_pipeline, loopback_that_claims_more_than_its_buffer_or_never_runs_dry_does_not_hold_the_microphone) {
    heard_blocks<float> heard(add_comp_library(L"VXAR3005.dll"));
    switch_on(0x10000);
    const stream_format mix{48000, 1};
    const struct {
        const char* lie;
        DWORD flags = 0;
        uint32_t extra_frames = 0;
        running_dry dry = running_dry::none_left;
    } cases[] = {{"a packet a frame larger than the buffer", 0, 1},
                 {"a packet far larger than the buffer", 0, 100'000},
                 {"a silent packet of nearly 2^32 frames", AUDCLNT_BUFFERFLAGS_SILENT, 0xFFFFFFFF - mix.sample_rate},
                 {"packets without end", 0, 0, running_dry::zeros_without_end},
                 {"empty buffers without end", 0, 0, running_dry::empty_buffers}};
    for (const auto& [lie, flags, extra_frames, dry] : cases) {
        SCOPED_TRACE(lie);
        // Empties the log, so that the count at the end belongs to this case alone.
        log.take();
        const loopback_device speakers(mix);
        hosted_effect effect = start({.format = {48000, 1}, .init = record::v2});
        run_in(effect);
        // Comes after the run-in, when the capture is already going. The packet fills the client's
        // buffer and claims `extra_frames` beyond it.
        if (extra_frames) speakers->play(samples(speakers->buffer_frames()), flags, extra_frames);
        speakers->dry = dry;
        EXPECT_EQ(effect.run(samples(4800)).size(), 4800u);
        // Ends the endless packets, and two seconds of true reference at 0.25 follow. A capture
        // that was given up must leave the library with silence, and one that just never ran dry
        // must recover.
        speakers->dry = running_dry::none_left;
        for (int n = 0; n < 200; ++n) {
            speakers->play(samples(480, 0.25f));
            effect.process(samples(480));
        }
        const bool given_up = extra_frames > 0;
        EXPECT_NEAR(heard.references[0].back(), given_up ? 0.0f : 0.25f, 0.001);
        EXPECT_EQ(log.count("loopback get data failed!"), given_up ? 1u : 0u);
    }
}

TEST_F(block_pipeline, steady_periods_allocate_nothing_and_speech_mode_stays_small) {
    for (const wchar_t* name : {L"VXAR3001.dll", L"VXDR3001.dll"}) add_media_library(name);
    add_comp_library(L"VXAR3005.dll");
    tune({suppressor_on, {a(9994), 1}});
    for (const auto& [mode, flags] : {std::pair{speech_mode, 0u},
                                      {AUDIO_SIGNALPROCESSINGMODE_DEFAULT, 1u},
                                      {AUDIO_SIGNALPROCESSINGMODE_DEFAULT, 0x10000u},
                                      {AUDIO_SIGNALPROCESSINGMODE_DEFAULT, ~0u}}) {
        switch_on(flags);
        // Taken before the effect exists, so the growth measured later includes the libraries that
        // it loads.
        const size_t resident = resident_bytes();
        hosted_effect effect =
            start({.format = {mode == speech_mode ? 16000u : 48000u, 2}, .mode = mode, .reference_channels = 2});
        run_in(effect, 2);
        const uint64_t allocations = effect.activity().allocations;
        const size_t blocks = live_allocations();
        // The change comes after the baseline, so following a new volume must not allocate either.
        device.set_volume(-6);
        for (int n = 0; n < 9; ++n) run_in(effect, 2);
        EXPECT_EQ(effect.activity().allocations, allocations);
        EXPECT_EQ(live_allocations(), blocks);
        // 20 << 20 bytes are 20 MB.
        EXPECT_LT(resident_bytes(), resident + (20 << 20));
        RecordProperty(
            (testing::Message() << "resident_mb_flags_" << flags << (mode == speech_mode ? "_speech" : "")).GetString(),
            std::to_string((double(resident_bytes()) - double(resident)) / (1 << 20)));
    }

    // An older engine sends no notifications and no reference: each period polls, which is posted, and reads the
    // loopback capture, which allocates nothing.
    switch_on(1);
    const loopback_device speakers({48000, 2});
    hosted_effect effect = start({.init = record::v2});
    const auto play = [&](int periods) {
        for (; periods > 0; --periods) {
            speakers->play(samples(960, 0.1f));
            effect.process(samples(960));
        }
    };
    play(12);
    const thread_activity before = effect.activity();
    play(100);
    // Without this the next comparison could hold as 0 against 0. Together they say that a posted
    // poll costs one allocation and that reading the capture costs none.
    EXPECT_GT(effect.activity().posted_commands, before.posted_commands);
    EXPECT_EQ(effect.activity().allocations - before.allocations,
              effect.activity().posted_commands - before.posted_commands);
}

}  // namespace
}  // namespace qel::test
