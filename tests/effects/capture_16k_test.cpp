/*
 * Plays five channels of noise at 16 kHz through the hosted effect and checks what the library
 * hears, what comes out, and what is logged or dumped. Settings and libraries are put in place
 * before the effect starts, except where a test is about a later change or failure. Each channel
 * has its own seed, so a mix-up of channels shows in the comparison. Where no processing is
 * possible, the expected output is the input itself, without a trip through 16 bits.
 */
#include "effects/effect_fixture.h"
#include "runtime/dump_reader.h"

namespace qel::test {
namespace {

// Three microphones and the two references.
class capture_16k : public effect_fixture {
protected:
    capture_16k() { tune({processing_on}); }

    // Replaces whatever format the caller put in the options, and leaves the rest of them alone.
    hosted_effect start(stream_options options = {}) {
        options.format = {16000, 5};
        return {library, effect_id::capture_16k, device, options};
    }

    // 5120 frames are both 20 library blocks of 256 and 32 periods of 160, so either way of
    // cutting them comes out even.
    static constexpr size_t frames = 20 * 256;
    // The amplitude of 1.2 goes beyond full scale, so the conversion to 16 bits has to limit some
    // samples, and an untouched copy differs from a converted one.
    const std::vector<samples> planes{noise(1.2f, frames, 1), noise(1.2f, frames, 2), noise(1.2f, frames, 3),
                                      noise(1.2f, frames, 4), noise(1.2f, frames, 5)};
    const samples input = interleave(planes);
};

TEST_F(capture_16k, the_library_hears_the_selected_microphone_and_its_output_reaches_every_microphone) {
    tune({{b(2), 1}, {a(9996), 0x010002}, {b(21), bits(2.0f)}});
    library_control& speech = add_media_library(L"VXDR3001.dll");
    speech.input_channels = speech.reference_channels = 2;
    heard_blocks<int16_t> heard(speech);
    // All frames go in with one call. They make whole blocks, so the output is expected without
    // any silence in front.
    const samples output = start({.max_frames = frames}).process(input);

    // The 2.0 in b(21) divides the references, and does so before the conversion: a sample of 1.2
    // becomes 0.6 and is no longer limited.
    const auto halved = [](samples plane) {
        for (float& sample : plane) sample /= 2;
        return to_int16(plane);
    };
    EXPECT_TRUE(heard.inputs[0] == to_int16(planes[2]) && heard.inputs[1] == heard.inputs[0]);
    EXPECT_TRUE(heard.references[0] == halved(planes[3]) && heard.references[1] == halved(planes[4]));
    const samples processed = to_float(heard.inputs[0]), silence(frames);
    EXPECT_TRUE(same_samples(output, interleave({processed, processed, processed, silence, silence})));
}

TEST_F(capture_16k, a_library_with_one_reference_gets_the_average_and_a_scale_of_zero_is_not_set) {
    tune({{b(21), bits(0.0f)}, {b(2), 7}});
    heard_blocks<int16_t> heard(add_media_library(L"VXDR3001.dll"));
    start().run(input);
    const std::vector<int16_t> left = to_int16(planes[3]), right = to_int16(planes[4]);
    // The sum is an int, so two samples of 32767 do not overflow, and the division drops the half
    // towards zero: 3 and -6 give -1. No scale is applied here, as b(21) is zero.
    for (size_t n = 0; n < frames; ++n) ASSERT_EQ(heard.references[0].at(n), (left[n] + right[n]) / 2);
    EXPECT_TRUE(heard.inputs[0] == to_int16(planes[0]));
}

TEST_F(capture_16k, periods_of_10_ms_start_with_silence_and_one_short_period_and_then_allocate_nothing) {
    add_media_library(L"VXDR3001.dll");
    hosted_effect effect = start();
    // Read after the start, so that only allocations made while periods run can change it.
    const uint64_t allocations = effect.activity().allocations;
    samples joined;
    for (size_t period = 0; period < frames / 160; ++period) {
        const samples output = effect.process(std::span(input).subspan(period * 800, 800));
        // After three periods 480 frames are in but only one block of 256 is done. With the 160 of
        // silence 416 can go out, and 320 have gone, so 96 are left. From then on the blocks keep
        // up with the periods.
        EXPECT_EQ(output.size() / 5, period == 2 ? 96u : 160u);
        joined.insert(joined.end(), output.begin(), output.end());
    }
    samples expected = to_float(to_int16(planes[0]));
    expected.insert(expected.begin(), 160, 0.0f);
    EXPECT_TRUE(same_samples(channel_of(joined, 5, 0), std::span(expected).first(joined.size() / 5)));
    EXPECT_EQ(effect.activity().allocations, allocations);
}

TEST_F(capture_16k, variant_and_selector_choose_the_file_and_its_gains) {
    tune({{b(12), bits(1.5f)}, {b(13), bits(2.5f)}, {b(14), bits(3.5f)}, {b(20), bits(4.5f)}});
    write_custom("qelparam.json", R"({"speech": {"ul_aec_nr": {"11": {"def": 9}}}})");
    const GUID speech = AUDIO_SIGNALPROCESSINGMODE_SPEECH;
    const struct {
        GUID mode;
        uint32_t variant, selector;
        const wchar_t* file_name;
        bool takes_volume_gain;
    } cases[] = {{speech, 0, 0, L"VXDR3001.dll", false},
                 {speech, 0, 1, L"VXFR3001.dll", true},
                 {speech, 1, 1, L"VXDR3002.dll", false},
                 {speech, 1, 2, L"VXFR3003.dll", true},
                 // Outside speech mode the selector and the gains are not read, and the gains go out as 0.
                 {AUDIO_SIGNALPROCESSINGMODE_COMMUNICATIONS, 0, 1, L"VXDR3001.dll", false}};
    std::map<std::wstring, library_control*> files;
    for (const auto& chosen : cases) {
        tune({{b(7), chosen.variant}, {a(9993), chosen.selector}});
        // A null pointer marks a file not added yet. VXDR3001.dll comes up twice, and its second
        // case uses the control from the first.
        library_control*& added = files[chosen.file_name];
        if (!added) added = &add_media_library(chosen.file_name);
        library_control& library_file = *added;
        const hosted_effect effect = start({.mode = chosen.mode});
        const bool reads_gains = chosen.mode == speech;
        EXPECT_EQ(library_file.live_instances, 1);
        EXPECT_EQ(library_file.parameters.get("speex_near_end_input_gain"), reads_gains ? 1.5 : 0);
        // The 4.5 comes from b(20) and replaces the 9 of the custom file, which stays in force for
        // the other libraries.
        EXPECT_EQ(library_file.parameters.get("gc_digital_gain_dB"), chosen.takes_volume_gain ? 4.5 : 9);
        // Both sides are truth values: the two gains must match for a file that takes no volume
        // gain, and at least one must differ for a file that does.
        EXPECT_EQ(library_file.parameters.get("ainr2_input_gain") == (reads_gains ? 2.5 : 0) &&
                      library_file.parameters.get("ainr2_output_gain") == (reads_gains ? 3.5 : 0),
                  !chosen.takes_volume_gain);
    }
}

TEST_F(capture_16k, audio_passes_without_the_file_or_with_a_stream_that_does_not_fit) {
    EXPECT_TRUE(same_samples(start().run(input), input));
    const library_control& speech = add_media_library(L"VXDR3001.dll");
    // Two channel counts and a rate that do not fit, then a format that fits when negotiated but
    // is locked with one channel less.
    const std::pair<stream_format, stream_format> asked_and_locked[] = {
        {{16000, 2}, {16000, 2}}, {{16000, 1}, {16000, 1}}, {{48000, 5}, {48000, 5}}, {{16000, 5}, {16000, 4}}};
    for (const auto& [asked, locked] : asked_and_locked) {
        hosted_effect effect(library, effect_id::capture_16k, device);
        effect.initialize();
        effect.negotiate(asked);
        effect.lock(locked);
        EXPECT_TRUE(same_samples(effect.run(input), input));
    }
    // Equal samples alone would not show that the library was left out, since it gives back what
    // it hears.
    EXPECT_EQ(speech.process_calls, 0);
}

TEST_F(capture_16k, an_exception_on_the_real_time_thread_ends_in_a_copy_of_the_input) {
    add_media_library(L"VXDR3001.dll").on_process_int16 = [](void*, const auto&) { throw std::bad_alloc(); };
    // Calls of 256 frames fill one block each, so every call reaches the library and meets the
    // exception.
    EXPECT_TRUE(same_samples(start({.max_frames = 256}).run(input, 256), input));
}

TEST_F(capture_16k, polls_the_log_mask_when_there_are_no_notifications) {
    add_media_library(L"VXDR3001.dll");
    hosted_effect effect = start({.init = record::v2});
    // Set only after the start, so the new mask has to be found while the stream runs.
    tune({all_log_levels});
    // The shift counts units of 100 ns, and 36,000,000,000 of them are 3600 s.
    shift_system_clock(-36'000'000'000);  // Not even a clock that is set back an hour stops the polls.
    effect.warm_up(200);
    EXPECT_EQ(log.take(), lines{"[qel][info] kdmfx framecount:160, sampleperframe:5"});
}

// Under the older record the effect polls in every period, on a queue of its own.
TEST_F(capture_16k, a_work_queue_that_cannot_be_had_is_told_once_and_not_at_every_poll) {
    add_media_library(L"VXDR3001.dll");
    {
        const refused_calls no_queues(refusal::work_queues);
        hosted_effect effect = start({.init = record::v2});
        // The one refusal is already counted before any period has run.
        EXPECT_EQ(no_queues.count(), 1u);
        // Bare real-time calls, whose posts are not kept back, so that each meets the missing queue at once.
        for (int period = 0; period < 50; ++period) effect.call(std::span(input).first(800));
    }
    EXPECT_EQ(log.take(), lines{"[qel][err] fail to allocate work queue\n"});
}

TEST_F(capture_16k, polls_that_cannot_be_queued_are_told_when_the_failures_begin) {
    add_media_library(L"VXDR3001.dll");
    hosted_effect effect = start({.init = record::v2});
    // The second round shows that the messages come again after a success; within a round, 50
    // failures give just one pair.
    for (int run = 0; run < 2; ++run) {
        {
            const refused_calls no_room(refusal::work_items);
            effect.warm_up(50);
            EXPECT_EQ(no_room.count(), 50u);
        }
        EXPECT_EQ(log.take(), (lines{"[qel][err] fail to put RT work queue work\n",
                                     "[qel][err] fail to create RT work queue result"}));
        // A poll that is queued ends the run.
        effect.warm_up(1);
    }
}

TEST_F(capture_16k, dumps_hold_the_library_blocks_or_all_that_passed) {
    tune({dumps_on});
    // Five seconds of five channels, 400,000 samples in all.
    const samples longer_than_the_ring = noise(1.0f, 5 * 16000 * 5);
    {
        const diagnostics_folder folder;
        // Processing is on but the library file is not there yet, so the dump holds the bypassed
        // stream. The effect is destroyed at the end of this statement, before the dump is read.
        start().run(longer_than_the_ring);
        EXPECT_TRUE(same_samples(audio_dump<float>(folder["_speech_bypass.raw"]).samples, longer_than_the_ring));
    }
    {
        // With nothing set up, the stream as it was locked.
        tune({{a(9997), 0}});
        const diagnostics_folder folder;
        start().run(input);
        const audio_dump<float> dump(folder["_speech_bypass.raw"]);
        EXPECT_TRUE(same_samples(dump.samples, input));
        EXPECT_TRUE(dump.format.channels == 5 && dump.format.sample_rate == 16000);
        tune({processing_on});
    }
    const diagnostics_folder folder;
    // Added only now, because the first part needs the file to be missing.
    add_media_library(L"VXDR3001.dll").reference_channels = 2;
    start().run(input);
    const audio_dump<int16_t> dump(folder["_speech_sp.raw"]);
    // Each frame of the dump has the microphone, the two references and the output. The output
    // equals the microphone because the library changes nothing.
    EXPECT_TRUE(dump.samples == to_int16(interleave({planes[0], planes[3], planes[4], planes[0]})));
    EXPECT_EQ(dump.format.sample_rate, 16000u);
}

}  // namespace
}  // namespace qel::test
