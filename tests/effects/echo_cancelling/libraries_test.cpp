// Which libraries the effect loads, tunes and runs, and what it reports about them.

#include "effects/echo_cancelling/aecnr_fixture.h"
#include "engine/loopback_device.h"
#include "libraries/gna_control.h"
#include "runtime/dump_reader.h"

namespace qel::test {
namespace {

class aecnr_libraries : public aecnr_fixture {
protected:
    // Whether any of a few periods reaches the library.
    static bool runs(hosted_effect& effect, const library_control& control) {
        // These three periods let a changed setting take hold and blocks of the old choice finish,
        // so that just the ten after them count. A library at 7 calls that reaches 13 runs, and
        // one that stays at 7 does not. The effect moves on by thirteen periods, so exact counts
        // have to be checked before this is called.
        effect.warm_up(3);
        const int calls = control.process_calls;
        effect.warm_up(10);
        return control.process_calls > calls;
    }

    // Gives the keys in the order in which they were read, such as "A,1 B,15 " with a space after
    // the last. A key outside the first set is written as B.
    static std::string names_of(const std::vector<PROPERTYKEY>& keys) {
        std::string names;
        for (const PROPERTYKEY& key : keys)
            names += (IsEqualGUID(key.fmtid, a(0).fmtid) ? "A," : "B,") + std::to_string(key.pid) + ' ';
        return names;
    }
};

TEST_F(aecnr_libraries, the_properties_name_the_files_to_load) {
    // None of these files exists, so every attempt to load one fails and leaves a line in the log.
    // The expected names stand in the order of the attempts, and an empty string means that no
    // file is tried.
    const struct {
        std::vector<property> settings;
        std::string files;
        GUID mode = AUDIO_SIGNALPROCESSINGMODE_DEFAULT;
    } cases[] = {
        {{}, "VXAR3001 "},
        {{{b(7), 2}}, "VXAR3003 "},
        {{{b(7), 7}}, ""},
        {{{a(9987), 0x30071}, {a(9980), 0x20028}}, "VXAR3001 VXAR3006 VXAR3005 VXMR3004 "},
        {{{a(9987), 0x20020}, {a(9976), 1}}, "VXAR3008 VXAR3007 "},
        {{{a(9987), ~0u}, {b(58), 3}}, "VXPR3000 VXSR3000 "},
        {{processing_on, {b(58), 3}, {a(9980), 1}, {a(9993), 2}}, "VXDR3001 ", speech_mode},
        {{processing_on, {b(7), 1}, {a(9993), 2}}, "VXFR3003 ", AUDIO_SIGNALPROCESSINGMODE_FAR_FIELD_SPEECH},
    };
    for (const auto& [settings, files, mode] : cases) {
        // A new endpoint for each case, so that settings do not pile up from one to the next.
        endpoint tuned;
        tuned[store::defaults].set(settings);
        // The effect is a temporary and is gone at the end of this statement, so the log read
        // below covers its whole life.
        hosted_effect(library, effect_id::echo_cancelling, tuned, {.format = {16000, 2}, .mode = mode}).warm_up();
        std::string tried;
        for (const std::string& line : log.take()) {
            // 0x7E is the Windows error for a module that cannot be found. The name begins after
            // twelve characters of the line and is eight long.
            if (line.ends_with("Failed to load library: 0x0000007E, use dummy function\n"))
                tried += line.substr(12, 8) + ' ';
        }
        EXPECT_EQ(tried, files);
    }
}

TEST_F(aecnr_libraries, a_library_gets_its_file_section_the_level_and_the_gain_and_then_follows_them) {
    library_control& canceller = add_media_library(L"VXAR3001.dll");
    switch_on();
    // The gain of 3 dB adds to the device's volume: at -10 the library must get -7, and at -20
    // later on -17. The file offers 7 under "default" and 8 under "raw", so the value that arrives
    // tells which section was read.
    tune({{a(9994), 1}, {b(42), bits(3.0f)}});
    write_custom("qelparam.json",
                 R"({"default": {"ul_aec_nr": {"100": {"def": 7}}}, "raw": {"ul_aec_nr": {"100": {"def": 8}}}})");
    device.set_volume(-10);
    hosted_effect effect = start();
    effect.warm_up(2);
    // The one call is the one made at loading, so the values below were set before any audio
    // reached the library.
    EXPECT_EQ(canceller.process_calls, 1);
    EXPECT_EQ(canceller.parameters.get("aec_enable"), 7);
    EXPECT_EQ(canceller.parameters.get("ainr2_suppress_level_knob"), 0.5);
    EXPECT_EQ(canceller.parameters.get("gc_digital_gain_dB"), -7);

    device.set_volume(-20);
    device.change(store::user, {a(1), 25});
    EXPECT_TRUE(runs(effect, canceller));
    EXPECT_EQ(canceller.parameters.get("ainr2_suppress_level_knob"), 0.25);
    EXPECT_EQ(canceller.parameters.get("gc_digital_gain_dB"), -17);
}

TEST_F(aecnr_libraries, the_speech_library_gets_the_gains_that_its_choice_takes) {
    // The four gains differ, so a value that lands in another's parameter would be noticed.
    tune({processing_on, {b(9), bits(1.5f)}, {b(10), bits(2.5f)}, {b(11), bits(3.5f)}, {b(19), bits(4.5f)}});
    write_custom("qelparam.json", R"({"speech": {"ul_aec_nr": {"100": {"def": 9}}}})");
    const struct {
        uint32_t variant, selector;
        const wchar_t* file_name;
        bool takes_volume_gain;
    } cases[] = {{0, 1, L"VXFR3001.dll", true}, {0, 2, L"VXDR3001.dll", true}, {1, 0, L"VXDR3002.dll", false}};
    for (const auto& chosen : cases) {
        // `variant` and `selector` together lead to `file_name`, and the library is added before
        // the effect looks for it.
        tune({{b(7), chosen.variant}, {a(9993), chosen.selector}});
        library_control& speech = add_media_library(chosen.file_name);
        start({.format = {16000, 2}, .mode = speech_mode}).warm_up(2);
        EXPECT_EQ(speech.process_calls, 1);
        EXPECT_EQ(speech.parameters.get("aec_enable"), 9);
        EXPECT_EQ(speech.parameters.get("speex_near_end_input_gain"), 1.5);
        EXPECT_EQ(speech.parameters.get("gc_digital_gain_dB").has_value(), chosen.takes_volume_gain);
        // The two kinds of gain exclude each other. VXDR3002.dll must have both 2.5 and 3.5 and no
        // digital gain, while the other two must have a digital gain and not this pair.
        EXPECT_EQ(speech.parameters.get("ainr2_input_gain") == 2.5 && speech.parameters.get("ainr2_output_gain") == 3.5,
                  !chosen.takes_volume_gain);
        EXPECT_FALSE(speech.parameters.get("ainr2_suppress_level_knob"));
    }
}

TEST_F(aecnr_libraries, the_48_khz_libraries_get_their_own_sections_and_the_gain_but_not_the_level) {
    library_control &talk_analysis = add_comp_library(L"VXPR3000.dll"), &canceller = add_comp_library(L"VXSR3000.dll");
    switch_on(~0u);
    tune({{b(58), 3}, {b(42), bits(2.0f)}});
    // The sections hold 7 and 3, so a library that read the other's section would show it. The
    // gain is the same 2 dB for both.
    write_custom("qelparam.json",
                 R"({"default": {"ul_aec_nr": {"100": {"def": 7, "type": "INT"}},
                                  "ul_talk_analysis": {"100": {"def": 3, "type": "INT"}}}})");
    start().warm_up(2);
    EXPECT_EQ(talk_analysis.parameters.get("aec_enable"), 3);
    EXPECT_EQ(canceller.parameters.get("aec_enable"), 7);
    for (library_control* library : {&talk_analysis, &canceller}) {
        EXPECT_EQ(library->process_calls, 1);
        EXPECT_EQ(library->parameters.get("gc_digital_gain_dB"), 2);
        EXPECT_FALSE(library->parameters.get("ainr2_suppress_level_knob"));
    }
}

TEST_F(aecnr_libraries, switches_choose_the_library_that_runs_by_notification_or_by_poll) {
    const library_control* const libraries[] = {&add_media_library(L"VXAR3001.dll"),
                                                &add_media_library(L"VXMR3001.dll"), &add_comp_library(L"VXPR3000.dll"),
                                                &add_comp_library(L"VXSR3000.dll")};
    // These are indices into `libraries` and follow its order. `none` is 4, which serves both as
    // the loop's bound and as an answer that no index matches.
    enum { uplink, second_chain, talk_analysis, aec_48k, none };
    // The steps build on each other. With a(1) at 101 the uplink library stops, and a(700) at 1
    // then brings the second chain. With b(15) at 2 that stops too, and b(59) chooses between the
    // 48 kHz libraries. Back at b(15) = 1 the second chain returns. Clearing a(700) leaves none,
    // because a(1) is still at 101, and the last step brings the uplink back.
    const std::pair<property, size_t> steps[] = {
        {{a(100), 1}, uplink},       {{a(1), 101}, none},   {{a(700), 1}, second_chain}, {{b(15), 2}, none},
        {{b(59), 1}, talk_analysis}, {{b(59), 2}, aec_48k}, {{b(59), 3}, none},          {{b(15), 1}, second_chain},
        {{a(700), 0}, none},         {{a(1), 100}, uplink}};
    const loopback_device speakers({48000, 2});
    for (const record init : {record::v3, record::v2}) {
        switch_on();
        tune({{a(9980), 1}, {b(58), 3}});
        hosted_effect effect = start({.init = init});
        for (const auto& [change, expected] : steps) {
            device.change(store::defaults, change);
            // 1000000 units of 100 ns are a tenth of a second, enough for the next poll to fall
            // due. The effect with the v3 record hears of the change by notification and does not
            // depend on it.
            shift_system_clock(1'000'000);
            for (size_t i = 0; i < none; ++i)
                EXPECT_EQ(runs(effect, *libraries[i]), i == expected) << change.key.pid << " = " << change.value;
        }
        device.disable_effects(true);
        shift_system_clock(1'000'000);
        EXPECT_FALSE(runs(effect, *libraries[uplink]));
        // Allowed again for the second turn, which uses the same device.
        device.disable_effects(false);
    }
    // A store may persist what it is given, and block: the status is not written by the thread that calls APOProcess.
    EXPECT_EQ(device[store::defaults].get(b(38)), 0xFFFFFFFF);
    // A status that was never written gives 0 here, and the check below rejects that as well as a
    // write from this thread.
    const DWORD writer = device[store::defaults].writer(b(38)).value_or(0);
    EXPECT_TRUE(writer != 0 && writer != GetCurrentThreadId());
    EXPECT_EQ(device[store::volatiles].get(b(59)), 0u);
}

TEST_F(aecnr_libraries, initialize_takes_what_is_in_range_and_polls_come_at_most_every_tenth_of_a_second) {
    const library_control* const libraries[] = {&add_media_library(L"VXAR3001.dll"),
                                                &add_comp_library(L"VXSR3000.dll")};
    enum { uplink, aec_48k, none };
    const struct {
        store where;
        property setting;
        size_t expected;
    } cases[] = {{store::user, {a(1), 150}, none},
                 {store::volatiles, {b(59), 1}, uplink},
                 {store::volatiles, {b(59), 2}, aec_48k},
                 {store::volatiles, {b(59), 3}, uplink}};
    for (const auto& [where, setting, expected] : cases) {
        switch_on();
        tune({{b(58), 2}});
        device[where].set({setting});
        hosted_effect effect = start();
        for (size_t i = 0; i < none; ++i)
            EXPECT_EQ(runs(effect, *libraries[i]), i == expected) << setting.key.pid << " = " << setting.value;
    }

    const loopback_device speakers({48000, 2});
    // Holds the clock, so that time passes by shift_system_clock() alone and the length of the
    // interval does not depend on how fast the test runs.
    const still_system_clock clock;
    switch_on();
    hosted_effect older = start({.init = record::v2});
    EXPECT_TRUE(runs(older, *libraries[uplink]));
    device.change(store::defaults, {a(1), 101});
    // 50 ms after the change the old choice must still run. The 60 ms added next make 110 ms, past
    // the tenth of a second, and the change is seen.
    shift_system_clock(500'000);
    EXPECT_TRUE(runs(older, *libraries[uplink]));
    shift_system_clock(600'000);
    EXPECT_FALSE(runs(older, *libraries[uplink]));

    // The keys that follow changes, and the dump request, in a fixed order.
    device[store::defaults].take_reads();
    shift_system_clock(1'000'000);
    // One period makes one poll, so the list holds the keys of a single round.
    older.warm_up(1);
    EXPECT_EQ(names_of(device[store::defaults].take_reads()),
              "A,1 A,100 A,200 A,300 A,400 A,500 A,600 A,700 A,9999 B,15 A,800 A,900 A,9991 A,9972 B,59 A,7000 ");
}

TEST_F(aecnr_libraries, the_model_type_chooses_among_the_variants) {
    const library_control &slow = add_media_library(L"VXAR3006.dll"), &processor = add_comp_library(L"VXAR3005.dll"),
                          &accelerator = add_comp_library(L"VXAR3007.dll");
    // Makes three variants available at once, so that the model type alone decides. It starts at
    // 2, the processor.
    switch_on(0x30010);
    tune({{a(9976), 1}, {a(7000), 2}, all_log_levels});
    hosted_effect effect = start();
    EXPECT_TRUE(runs(effect, processor));
    // 9 is no known model and leads to the same library as 1. Coming straight after 1 it changes
    // nothing, so the line for "16k CPU" must still be found once.
    for (const auto& [model, chosen] : {std::pair{1u, &slow}, {9u, &slow}, {3u, &accelerator}}) {
        device.change(store::defaults, {a(7000), model});
        EXPECT_TRUE(runs(effect, *chosen));
    }
    for (const char* model : {"48k CPU", "16k CPU", "48k NPU"})
        EXPECT_EQ(log.count(std::string("[qel][aenc_dbg] change model type ") + model + " \n"), 1u);
    EXPECT_TRUE(logged("lib is not initialized. Current LIB : VXAR3005.dll\n"));
}

// With a threshold of 0 ms, every call that takes any time at all is slow.
TEST_F(aecnr_libraries, slow_libraries_fall_back_from_accelerator_to_processor_to_16_khz) {
    library_control &fallback = add_comp_library(L"VXAR3006.dll"), &processor = add_comp_library(L"VXAR3005.dll"),
                    &accelerator = add_comp_library(L"VXAR3007.dll");
    // 256 frames at 16 kHz last 16 ms.
    fallback.sample_rate = 16000;
    fallback.frame_length = 256;
    for (library_control* slow : {&fallback, &processor, &accelerator}) {
        // The process does not end while it runs this, so the wait times out after 1 ms and serves
        // as a short sleep.
        slow->on_process_float = [](void*, const auto&) { WaitForSingleObject(GetCurrentProcess(), 1); };
    }
    switch_on(0x30010);
    // Starts with the accelerator, and sets a limit of 0 ms and a count of 4 slow calls.
    tune({{a(9976), 1}, {a(7000), 3}, {a(9975), 0}, {a(9974), 4}, {a(9999), 8}});
    hosted_effect effect = start();
    effect.warm_up(60);
    // One call at loading and five in use, after which the library must be left alone. The
    // processor's library goes the same way, and the 60 periods leave room for both changes.
    EXPECT_EQ(accelerator.process_calls, 1 + 5);
    EXPECT_EQ(processor.process_calls, 1 + 5);
    EXPECT_TRUE(runs(effect, fallback));
    EXPECT_TRUE(logged("[qel][info] UL Processing time over 0ms for 4 times, switch to CPU\n"));
    EXPECT_TRUE(logged("[qel][info] UL Processing time over 0ms for 4 times, switch to 16k lib\n"));
    // Two changes and no third: the last library is as slow as the others but has nothing to fall
    // back to.
    EXPECT_EQ(log.count("UL Processing time"), 2u);
    EXPECT_EQ(log.count("ul change feature: 0"), 2u);

    // A limit of 60 s is out of reach for calls of about 1 ms, so the second effect must stay with
    // the accelerator.
    tune({{a(9975), 60'000}});
    hosted_effect patient = start();
    patient.warm_up(60);
    EXPECT_TRUE(runs(patient, accelerator));
}

// The watchdog times only the libraries of the newer interface.
TEST_F(aecnr_libraries, a_slow_library_of_the_older_interface_is_not_replaced) {
    library_control& processor = add_media_library(L"VXAR3005.dll");
    add_media_library(L"VXAR3006.dll");
    processor.on_process_int16 = [](void*, const auto&) { WaitForSingleObject(GetCurrentProcess(), 1); };
    switch_on(0x10010);
    // With both limits at 0 the first slow call would bring a change if this library were timed at
    // all.
    tune({{a(9975), 0}, {a(9974), 0}, {a(9999), 8}});
    hosted_effect effect = start();
    effect.warm_up(20);
    EXPECT_TRUE(runs(effect, processor));
    EXPECT_EQ(log.count("UL Processing time"), 0u);
}

TEST_F(aecnr_libraries, the_accelerator_is_probed_until_it_fails_but_not_under_a_model_that_uses_it) {
    const basic_stand_in<gna_control> gna(L"gna_library.dll", library / "gna.dll");
    add_comp_library(L"VXAR3007.dll");
    switch_on(0x20000);
    tune({{a(9976), 1}});
    start().warm_up(10);
    EXPECT_EQ(gna->opens, 0);

    tune({{a(9976), 0}});
    hosted_effect effect = start();
    // The first two periods pass before the probing begins, and the three after them open the
    // device once each. While allocation fails the probing goes on, with two more. Once closing
    // fails as well, one opening follows and the other nine periods bring none, which makes 3 + 2
    // + 1 = 6.
    effect.warm_up(2 + 3);
    gna->alloc_status = 1;
    effect.warm_up(2);
    gna->close_status = 1;
    effect.warm_up(10);
    EXPECT_EQ(gna->opens, 3 + 2 + 1);
    // The blocks that were allocated must be freed again, however the probing ended.
    EXPECT_TRUE(gna->opened_device == 1 && gna->live_blocks == 0);
}

TEST_F(aecnr_libraries, a_dump_request_is_answered_with_the_library_and_its_parameters) {
    const diagnostics_folder folder;
    const library_control& canceller = add_media_library(L"VXAR3001.dll");
    // With flags 1 the library is loaded and answers for its level. With ~0u none of the supplied
    // ones is, so the dump must name the dummy, whose query fails.
    for (const uint32_t flags : {1u, ~0u}) {
        switch_on(flags);
        hosted_effect effect = start();
        effect.warm_up();
        device.change(store::volatiles, {a(9972), 1});
        effect.warm_up(1);
        EXPECT_EQ(device[store::volatiles].get(a(9972)), 0u);
        const std::string text = descramble(folder.path / "uplink_algo_dump.raw", "Lib:").content;
        const std::string name = flags == 1 ? "VXAR3001.dll" : "dummy.dll",
                          knob = flags == 1 ? "0.500000" : "query_failed";
        EXPECT_TRUE(text.starts_with("Lib: " + name + "\nQEL Mode: default\nQEL Scenario: ul_aec_nr\n")) << text;
        EXPECT_NE(text.find("\nainr2_suppress_level_knob: " + knob + '\n'), text.npos) << text;
        // The library must be back at work once the request has been answered.
        EXPECT_EQ(runs(effect, canceller), flags == 1);
        // The effect takes a new request once the last is answered.
        device.change(store::volatiles, {a(9972), 1});
        effect.warm_up(1);
        EXPECT_EQ(device[store::volatiles].get(a(9972)), 0u);
    }

    // Whatever else is found at the path goes, unless it cannot; the request is answered in either case.
    switch_on(1);
    tune({all_log_levels});
    const std::filesystem::path in_the_way = folder.path / "uplink_algo_dump.raw";
    for (const bool removable : {true, false}) {
        std::filesystem::remove_all(in_the_way);
        // Puts a folder where the file should go. Empty, it can be removed and the dump takes its
        // place. With "kept" inside it cannot, and 145 is the Windows error for a directory that
        // is not empty.
        std::filesystem::create_directories(removable ? in_the_way : in_the_way / "kept");
        hosted_effect effect = start();
        effect.warm_up();
        device.change(store::volatiles, {a(9972), 1});
        effect.warm_up(1);
        EXPECT_EQ(device[store::volatiles].get(a(9972)), 0u);
        EXPECT_EQ(std::filesystem::is_regular_file(in_the_way), removable);
        EXPECT_EQ(log.count("[qel][info] Failed to remove uplink_algo_dump, ec: 145\n"), removable ? 0u : 1u);
        EXPECT_TRUE(runs(effect, canceller));
    }
    // The second turn leaves the folder behind with something in it, so it is cleared away here.
    std::filesystem::remove_all(in_the_way);
}

// The library is bypassed until the request is answered, so a post that fails must be tried again.
TEST_F(aecnr_libraries, a_dump_request_whose_post_runs_out_of_memory_is_answered_a_period_later) {
    const diagnostics_folder folder;
    const library_control& canceller = add_media_library(L"VXAR3001.dll");
    switch_on(1);
    hosted_effect effect = start();
    effect.warm_up();
    device.change(store::volatiles, {a(9972), 1});
    // Drops earlier lines, so that the failures counted below belong to this one period.
    log.take();
    {
        // The period first posts the clearing of the voice activity, since the library is bypassed meanwhile.
        const refused_allocation no_memory(1);
        // The shortage ends with this block. The next period then has memory again and can repeat
        // the post.
        effect.warm_up(1);
        ASSERT_TRUE(no_memory.happened());
    }
    // The worker, meanwhile, may log lines of its own.
    EXPECT_EQ(log.count("[qel][err] fail to create RT work queue result"), 2u);
    // The text without the line end matches both failures, and with it just one, so the two lines
    // come from different posts.
    EXPECT_EQ(log.count("[qel][err] fail to create RT work queue result\n"), 1u);
    // Still at 1, so the request has not been lost, and no answer is claimed that was not given.
    EXPECT_EQ(device[store::volatiles].get(a(9972)), 1u);
    effect.warm_up(1);
    EXPECT_EQ(device[store::volatiles].get(a(9972)), 0u);
    EXPECT_TRUE(runs(effect, canceller));
}

TEST_F(aecnr_libraries, dumps_and_timing_lists_follow_the_audio) {
    const diagnostics_folder folder;
    heard_blocks<int16_t> heard(add_media_library(L"VXAR3001.dll"));
    switch_on();
    tune({dumps_on, timing_on, suppressor_on});
    // Thirty periods, with two channels for the microphones and one for the reference. Noise has
    // no repeats, so audio that is shifted or missing cannot match by chance.
    const samples input = noise(0.5f, 30 * 960), reference = noise(0.5f, 30 * 480, 2);
    {
        hosted_effect effect = start({.reference_channels = 1});
        for (size_t n = 0; n < 30; ++n) {
            effect.accept_reference(std::span(reference).subspan(n * 480, 480));
            effect.process(std::span(input).subspan(n * 960, 960));
        }
    }
    // Read after the effect has been destroyed. These two dumps must hold all thirty periods
    // sample for sample.
    EXPECT_TRUE(same_samples(audio_dump<float>(folder["_before_preprocess.raw"]).samples, input));
    EXPECT_TRUE(same_samples(audio_dump<float>(folder["_ref.raw"]).samples, reference));
    // This dump begins with the second period, hence the step of 960 samples. The bypass dump
    // after it holds that second period alone.
    EXPECT_TRUE(audio_dump<int16_t>(folder["_preprocess.raw"]).samples == to_int16(std::span(input).subspan(960)));
    EXPECT_TRUE(audio_dump<int16_t>(folder["_byps.raw"]).channel(1) ==
                to_int16(channel_of(std::span(input).subspan(960, 960), 2, 1)));
    // One file with several channels: the first is the microphone and the fourth the reference, as
    // the library got them. The sixth equals the microphone again.
    const audio_dump<int16_t> blocks(folder["_sp.raw"]);
    EXPECT_TRUE(blocks.channel(0) == heard.inputs[0] && blocks.channel(3) == heard.references[0] &&
                blocks.channel(5) == heard.inputs[0]);

    const auto timing_has = [&](const char* list, const std::string& text) {
        return read_file(folder[list]).find(text) != text.npos;
    };
    EXPECT_TRUE(timing_has("_ul_apoproc_profiling.txt", "_10000000_out: 480]      1, apo_entry_diff: "));
    EXPECT_TRUE(timing_has("_ref_profiling.txt", "total process count: 30,"));
    EXPECT_TRUE(timing_has("_ul_apo_profiling.txt", "VXAR3001.dll initialization takes "));
    // Blocks are 256 samples long, so the size divided by 256 is the number of calls. One is taken
    // off for the call at loading, which is not listed: 25 blocks heard would be listed as 24.
    EXPECT_TRUE(timing_has("_ul_apo_profiling.txt",
                           "total process count: " + std::to_string(heard.inputs[0].size() / 256 - 1) + ','));
}

// Periods of 30 ms, and a reference that keeps up or brings only 20 ms a period: then most passes stop to wait for it.
TEST_F(aecnr_libraries, a_pass_that_stops_to_wait_for_the_reference_lists_none_of_its_calls) {
    library_control& canceller = add_media_library(L"VXAR3001.dll");
    switch_on();
    tune({timing_on});
    for (const bool reference_keeps_up : {true, false}) {
        // Made anew in each turn, so that the list read below belongs to this effect.
        const diagnostics_folder folder;
        const int calls_before = canceller.process_calls;
        {
            hosted_effect effect = start({.max_frames = 1440, .reference_channels = 1});
            run_in(effect, 1);
            for (int n = 0; n < 40; ++n) {
                // In the second turn 960 frames come for every 1440 from the microphones, so a
                // third of the reference is missing in each period.
                effect.accept_reference(samples(reference_keeps_up ? 1440 : 960, 0.1f));
                effect.process(samples(2 * 1440));
            }
        }
        // Less the call that the library made when it was loaded.
        const int calls = canceller.process_calls - calls_before - 1;
        const std::string list = read_file(folder["_ul_apo_profiling.txt"]);
        const size_t count_at = list.find("total process count: ");
        // Has to stop the test when it fails, since the position found is used in arithmetic next.
        ASSERT_NE(count_at, list.npos);
        // The text searched for is 21 characters long, and stoi stops at the comma behind the
        // number.
        const int listed = std::stoi(list.substr(count_at + 21));
        if (reference_keeps_up) {
            EXPECT_EQ(listed, calls);
        } else {
            // More than ten calls must be missing from the list, but not all of them, since some
            // passes do end without waiting.
            EXPECT_LT(listed, calls - 10);
            EXPECT_GT(listed, 0);
        }
    }
}

}  // namespace
}  // namespace qel::test
