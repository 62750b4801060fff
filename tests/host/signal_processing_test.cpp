#include "host/signal_processing.h"

#include "host/host_fixture.h"

namespace qel::test {
namespace {

class interface_1 : public host_fixture {
protected:
    library_control& library = install(L"media_library.dll");
    const qel_lib_desc desc{L"lib.dll", 16000, 256};
};

// The library would crash if it were called without an instance.
void expect_placeholder(qel_signal_processing& wrapper) {
    // Goes through the wrapper's calls, with reset first, so that a wrapper whose next alloc will
    // fail becomes a placeholder here.
    qel_param_entry entry = wrapper.tunable_entry(tunable::ltnr_floor);
    wrapper.reset();
    wrapper.process();
    wrapper.set_param(entry);
    wrapper.set_param("pre_drc_enable", 1.0f);
    wrapper.set_params_from_json(json(R"({"11": {"def": 1}})"));
    EXPECT_FALSE(wrapper.get_param(entry));
    EXPECT_FALSE(wrapper.loaded());
}

TEST_F(interface_1, hands_the_library_all_six_blocks_and_allocates_nothing_while_it_runs) {
    // The higher bits are not part of the count: 0x102 is reported as 2 channels.
    library.input_channels = 0x102;
    library.on_process_int16 = [](void*, const library_blocks<int16_t>& blocks) {
        // Reads the third input although two channels are declared, since the library gets all
        // three inputs, both references and the output.
        blocks.outputs[0][1] = blocks.inputs[2].back() + blocks.references[1].back();
        blocks.outputs[0][2] = blocks.inputs[0].size();
        blocks.outputs[0][3] = blocks.sample_rate;
    };
    qel_signal_processing wrapper(desc);
    EXPECT_EQ(wrapper.get_input_channels(), 2u);
    wrapper.input(0)[0] = 7;
    wrapper.input(2)[255] = 20;
    wrapper.reference(1)[255] = 300;
    // Shortens input 0 alone. The last sample of input 2 is still the one at 255, so the sum below
    // is 20 + 300 = 320.
    wrapper.set_input_frame_length(100);
    // Asks for an integer, but this interface answers in floats and changes the entry's type to
    // say so.
    qel_param_entry entry{"ltnr_voice_nr_over_thd_cnt_thd", qel_param_type::int32};
    without_memory([&] {
        wrapper.set_tunable(tunable::ltnr_voice_nr_over_thd_cnt_thd, 12);
        wrapper.process();
        wrapper.get_param(entry);
    });
    EXPECT_TRUE(std::ranges::equal(wrapper.output().first(4), std::array{7, 320, 100, 16000}));
    EXPECT_EQ(entry.type, qel_param_type::float32);
    EXPECT_EQ(entry.as<float>(), 12.0f);

    // One more than the block holds is cut to 256.
    wrapper.set_input_frame_length(257);
    wrapper.process();
    EXPECT_EQ(wrapper.output()[2], 256);
}

TEST_F(interface_1, replaces_the_instance_on_reset_and_releases_it_at_the_end) {
    {
        qel_signal_processing wrapper(desc);
        wrapper.reference(0)[9] = 1;
        wrapper.reset();
        EXPECT_EQ(wrapper.reference(0)[9], 0);
        // The second alloc is that of the reset. One live instance shows that the first was freed.
        EXPECT_EQ(library.allocs, 2);
        EXPECT_EQ(library.live_instances, 1);
    }
    EXPECT_EQ(library.live_instances, 0);
}

TEST_F(interface_1, sends_every_numeric_type_as_a_float) {
    record_settings(library);
    qel_signal_processing wrapper(desc);
    // The same bits are read in six types. The low byte 0x80 is 128 unsigned and -128 signed, and
    // the low 16 bits are 65408 or -128. All 32 bits unsigned are 4294967168, which lies halfway
    // between two floats and rounds to 4294967296.
    for (const uint32_t code : {1, 2, 3, 4, 5, 6}) wrapper.set_param({"n", qel_param_type{code}, 1, 0xFFFFFF80});
    wrapper.set_tunable(tunable::volume_gain_db, -3);
    wrapper.set_param(wrapper.tunable_entry(tunable::ainr2_input_gain));
    // Has a type that this interface cannot carry, so nothing is sent and the one error is logged.
    wrapper.set_param(wrapper.tunable_entry(tunable::thread_affinity));
    EXPECT_EQ(received, (settings{{"n", 128},
                                  {"n", -128},
                                  {"n", 65408},
                                  {"n", -128},
                                  {"n", 4294967296},
                                  {"n", -128},
                                  {"gc_digital_gain_dB", -3},
                                  {"ainr2_input_gain", 8}}));
    EXPECT_EQ(log.take(), lines{"[qel][err] Unsupported format for v1\n"});
}

TEST_F(interface_1, sends_the_known_members_of_a_section_and_skips_those_of_the_wrong_shape) {
    record_settings(library);
    qel_signal_processing wrapper(desc);
    // Members go out in the text order of their ids, so "100" comes before "11", and "2" last. The
    // empty object of "100" is sent as 0, and the 2.5 of "11" stays whole although its type says
    // INT.
    wrapper.set_params_from_json(json(R"({"11": {"def": 2.5, "type": "INT"}, "999999": 1, "100": {},
        "12": 4, "13": {"def": "loud"}, "14": null, "15": {"def": 1e300}, "2": {"def": -1}})"));
    // A section that is an array or null adds nothing to what was received.
    wrapper.set_params_from_json(json("[1]"));
    wrapper.set_params_from_json({});
    EXPECT_EQ(
        received,
        (settings{{"aec_enable", 0}, {"gc_digital_gain_dB", 2.5}, {"pre_drc_enable", 0}, {"ainr2_weight_hp", -1}}));
    EXPECT_EQ(log.take().size(), 4u);
}

TEST_F(interface_1, runs_the_built_in_libraries_without_a_file_unless_the_name_has_a_folder) {
    // No file is installed yet, and the names match whatever their case.
    qel_signal_processing gain({L"QEL_GC.dll", 48000, 480}), suppressor({L"vxhr3000.DLL", 48000, 480});
    gain.set_tunable(tunable::gc_digital_gain_db, 20.0f);
    gain.input(0)[0] = 100;
    gain.process();
    // A gain of 20 dB is a factor of 10, so 100 becomes 1000.
    EXPECT_EQ(gain.output()[0], 1000);
    qel_param_entry floor = suppressor.tunable_entry(tunable::ltnr_floor);
    EXPECT_TRUE(suppressor.get_param(floor));

    const library_control& outside = install(L"media_library.dll", L"qel_gc.dll");
    // With a folder in its name, the file is loaded instead of the built-in library, as its live
    // instance shows.
    const qel_signal_processing from_file({folder / "qel_gc.dll", 48000, 480});
    EXPECT_EQ(outside.live_instances, 1);
}

TEST_F(interface_1, tells_an_absent_library_from_one_that_lacks_an_export) {
    install(L"media_library_incomplete.dll", L"incomplete.dll");
    qel_signal_processing absent({L"absent.dll", 16000, 256}), incomplete({L"incomplete.dll", 16000, 256});
    expect_placeholder(absent);
    expect_placeholder(incomplete);
    // An absent file leaves a system error code. A file that loads but lacks an export leaves the
    // code at zero and sets the flag.
    EXPECT_TRUE(absent.load_error() == ERROR_MOD_NOT_FOUND && !absent.exports_missing());
    EXPECT_TRUE(incomplete.load_error() == 0 && incomplete.exports_missing());
}

TEST_F(interface_1, never_calls_a_library_whose_alloc_failed) {
    // Made while alloc still succeeds, so its failure comes with the reset in expect_placeholder.
    qel_signal_processing fails_on_reset(desc);
    library.alloc_status = 5;
    qel_signal_processing fails_at_once(desc);
    expect_placeholder(fails_at_once);
    expect_placeholder(fails_on_reset);
    // One line for each wrapper: resetting the one that failed at once does not call alloc again.
    EXPECT_EQ(log.take(), lines(2, "[qel][err] Failed to alloc for lib: lib.dll, ret: 5\n"));
}

TEST_F(interface_1, refuses_a_library_that_declares_more_channels_than_there_are_blocks) {
    // Three inputs and two references are the most that fit, and this is accepted.
    library.input_channels = 3;
    library.reference_channels = 2;
    EXPECT_TRUE(qel_signal_processing(desc).loaded());
    for (uint32_t* count : {&library.input_channels, &library.reference_channels, &library.output_channels}) {
        // Puts one count at a time just over its limit and restores it afterwards, so that each
        // message has a single cause.
        ++*count;
        qel_signal_processing wrapper(desc);
        expect_placeholder(wrapper);
        --*count;
    }
    EXPECT_EQ(log.take(), (lines{"[qel][err] [lib.dll] declares 4 input channels, but at most 3 are supported\n",
                                 "[qel][err] [lib.dll] declares 3 reference channels, but at most 2 are supported\n",
                                 "[qel][err] [lib.dll] declares 2 output channels, but at most 1 are supported\n"}));
}

}  // namespace
}  // namespace qel::test
