#include "host/signal_processing_v2.h"

#include "host/host_fixture.h"

namespace qel::test {
namespace {

qel_comp_data_desc group(const char* name, uint32_t channels, uint32_t frames = 768, uint32_t sample_size = 4) {
    return {name, {0, sample_size, {}}, {}, channels, 32000, frames, 0};
}

class interface_2 : public host_fixture {
protected:
    // Each vector is moved into the fixture first, and the record then gets a view of that member.
    // The view holds until the next call, which replaces vector and view together.
    void declare(std::vector<qel_comp_data_desc> new_inputs, std::vector<qel_comp_data_desc> new_outputs) {
        library.input_descs = inputs = std::move(new_inputs);
        library.output_descs = outputs = std::move(new_outputs);
    }

    // A refused wrapper must still take every call. The counter allocs counts instances made, so
    // the sum is 0 even when the library's alloc was called and failed. The exact log shows that
    // the later calls, reset included, add no second line; an empty message stands for no line at
    // all.
    void expect_refusal(const std::string& message) {
        qel_signal_processing_v2 wrapper(desc);
        qel_param_entry entry = wrapper.tunable_entry(tunable::ltnr_floor);
        wrapper.set_param(entry);
        wrapper.process();
        wrapper.reset();
        EXPECT_FALSE(wrapper.get_param(entry) || wrapper.loaded()) << message;
        EXPECT_EQ(library.allocs + library.process_calls, 0);
        EXPECT_EQ(log.take(), message.empty() ? lines{} : lines{"[qel][err] " + message + "\n"});
    }

    library_control& library = install(L"comp_library.dll");
    const qel_lib_desc desc{L"lib.dll", 16000, 256};
    std::vector<qel_comp_data_desc> inputs, outputs;
};

// Names match whatever their case. A group with another name or none is passed over, so the 9
// channels of "aux" do not count against the limit.
TEST_F(interface_2, finds_its_groups_by_name_and_allocates_nothing_while_it_runs) {
    declare({group("aux", 9), group("REFERENCE", 2), group(nullptr, 1), group("Input", 3)}, {group("output", 2)});
    library.second_memory_size = 100;
    library.on_process_float = [](void*, const library_blocks<float>& blocks) {
        blocks.outputs[1][0] = blocks.inputs[2][767] + blocks.references[1][767];
    };
    qel_signal_processing_v2 wrapper(desc);
    ASSERT_TRUE(wrapper.loaded());
    EXPECT_EQ((std::array{wrapper.get_input_channels(), wrapper.get_reference_channels(), wrapper.get_output_channels(),
                          wrapper.sample_rate(), wrapper.frame_length()}),
              (std::array{3u, 2u, 2u, 32000u, 768u}));
    wrapper.input(0)[0] = 1.0f;
    wrapper.input(2)[767] = 0.5f;
    wrapper.reference(1)[767] = 0.25f;
    qel_param_entry entry{"ltnr_voice_nr_over_thd_cnt_thd", qel_param_type::int32};
    without_memory([&] {
        wrapper.set_tunable(tunable::ltnr_voice_nr_over_thd_cnt_thd, -12);
        wrapper.process();
        wrapper.get_param(entry);
    });
    EXPECT_EQ(wrapper.output(0)[0], 1.0f);
    EXPECT_EQ(wrapper.output(1)[0], 0.75f);
    EXPECT_EQ(entry.as<int32_t>(), -12);
}

TEST_F(interface_2, replaces_the_instance_on_reset_and_releases_it_at_the_end) {
    library.reference_channels = 0;
    {
        qel_signal_processing_v2 wrapper(desc);
        EXPECT_TRUE(wrapper.loaded() && wrapper.reference(0).empty());
        wrapper.input(0)[9] = wrapper.output(0)[9] = 1.0f;
        wrapper.reset();
        EXPECT_EQ(wrapper.input(0)[9] + wrapper.output(0)[9], 0.0f);
        EXPECT_EQ(library.allocs, 2);
    }
    EXPECT_EQ(library.live_instances, 0);
}

TEST_F(interface_2, asks_for_the_result_even_after_a_failure_and_logs_each_failure_as_it_begins) {
    const lines both{"[qel][err] Failed to process (3), input_data_group.size(): 2\n",
                     "[qel][err] Failed to result (-4), output_data_group.size(): 1\n"};
    qel_signal_processing_v2 wrapper(desc);
    const auto run = [&](int32_t process_status, int32_t result_status, int blocks) {
        library.process_status = process_status;
        library.result_status = result_status;
        for (int i = 0; i < blocks; ++i) wrapper.process();
        return log.take();
    };
    // A line is due when a status turns into a new failure, not for each failing block. In the
    // last step the result goes from -4 straight to 7, which counts as new.
    EXPECT_EQ(run(3, -4, 3), both);
    EXPECT_EQ(run(0, -4, 2), lines{});
    EXPECT_EQ(run(3, -4, 2), lines{both[0]});
    EXPECT_EQ(run(3, 0, 1), lines{});
    EXPECT_EQ(run(3, -4, 1), lines{both[1]});
    EXPECT_EQ(run(0, 7, 1), lines{"[qel][err] Failed to result (7), output_data_group.size(): 1\n"});
    EXPECT_EQ(library.process_calls, 10);
}

// An array arrives as one setting for each element. The largest uint32 would arrive as -1 if it
// were sent as an int32.
TEST_F(interface_2, sends_32_bit_values_and_arrays_in_their_own_type) {
    record_settings(library);
    qel_signal_processing_v2 wrapper(desc);
    float values[]{0.5f, 1.5f};
    qel_param_entry array{"array", qel_param_type::float32, 2}, narrow{"n", qel_param_type::int16};
    array.store(&values[0]);
    wrapper.set_param(array);
    wrapper.set_param({"n", qel_param_type::uint32, 1, 0xFFFFFFFF});
    wrapper.set_param(narrow);
    EXPECT_FALSE(wrapper.get_param(narrow));
    EXPECT_EQ(received, (settings{{"array", 0.5}, {"array", 1.5}, {"n", 4294967295}}));
    EXPECT_EQ(log.take(), lines{"[qel][err] Unsupported param type\n"});
}

// The type is matched whatever its case, and as an int 3.5 is cut to 3. Six of the eight members
// are not sent, and only three of these leave a warning. As an int, 3e9 is unusable because it
// exceeds 2147483647.
TEST_F(interface_2, sends_the_members_of_a_section_in_the_type_that_they_state) {
    record_settings(library);
    qel_signal_processing_v2(desc).set_params_from_json(json(R"({
        "11": {"def": 3.5, "type": "float"}, "12": {"def": 3.5, "type": "Int"},
        "13": {"def": 1, "type": "DOUBLE"}, "14": {"def": 1},
        "15": {"def": 1, "type": []}, "16": {"def": 3e9, "type": "INT"}, "17": {"def": {}, "type": "FLOAT"},
        "18": null})"));
    EXPECT_EQ(received, (settings{{"gc_digital_gain_dB", 3.5}, {"hpf_band", 3}}));
    EXPECT_EQ(log.take(), (lines{"[qel][warn] skip parameter pre_drc_thd_db: unusable \"type\"\n",
                                 "[qel][warn] skip parameter ai_device: unusable \"def\"\n",
                                 "[qel][warn] skip parameter dlnr_ctrl_on_render_zero_input: unusable \"def\"\n"}));
}

TEST_F(interface_2, tells_an_absent_library_from_one_that_lacks_an_export) {
    const library_control& lacking = install(L"comp_library_incomplete.dll", L"incomplete.dll");
    const qel_signal_processing_v2 absent({L"absent.dll", 16000, 256}), incomplete({L"incomplete.dll", 16000, 256});
    EXPECT_FALSE(absent.loaded() || incomplete.loaded());
    EXPECT_TRUE(absent.load_error() == ERROR_MOD_NOT_FOUND && !absent.exports_missing());
    EXPECT_TRUE(incomplete.load_error() == 0 && incomplete.exports_missing());
    EXPECT_EQ(lacking.allocs, 0);
    EXPECT_EQ(log.take(), lines{});
}

TEST_F(interface_2, never_calls_a_library_that_fails_to_start) {
    library.alloc_status = 5;
    expect_refusal("Failed to alloc for lib: lib.dll, ret: 5");
    library.alloc_status = 0;
    library.second_memory_size = 1 << 20;
    {
        const allocation_ban ban(library.second_memory_size);
        expect_refusal("Buffer bad_alloc for lib: lib.dll");
    }
    // One block would take 2^64 - 2^33 + 1 bytes, which 32-bit arithmetic would wrap to 1. The
    // sample size is not that of a float either, yet no line says so: the blocks are refused
    // before the format is judged.
    library.frame_length = library.sample_size = 0xFFFFFFFF;
    expect_refusal("");  // Blocks beyond what can be had are refused without a word.
    library.info_status = 1;
    expect_refusal("Failed to get info for lib: lib.dll");
}

// A group of 0 channels counts as none, and a group named "output" does not count as one when it
// stands among the inputs.
TEST_F(interface_2, refuses_a_library_with_too_many_channels_or_without_input_or_output) {
    const qel_comp_data_desc input = group("input", 1), output = group("output", 1);
    declare({group("input", 4)}, {output});
    expect_refusal("[lib.dll] declares 4 input channels, but at most 3 are supported");
    declare({input, group("reference", 3)}, {output});
    expect_refusal("[lib.dll] declares 3 reference channels, but at most 2 are supported");
    declare({input}, {group("output", 3)});
    expect_refusal("[lib.dll] declares 3 output channels, but at most 2 are supported");
    declare({group("input", 0)}, {output});
    expect_refusal("[lib.dll] declares no input channel");
    declare({input, output}, {});
    expect_refusal("[lib.dll] declares no output channel");
}

TEST_F(interface_2, refuses_a_library_unless_all_groups_are_floats_of_one_length) {
    // Each row breaks one rule: samples of 2 bytes, a reference of 256 frames against 768, an
    // output of 767 against 768, and lengths that agree but are 0.
    const qel_comp_data_desc cases[][3]{
        {group("input", 1, 768, 2), group("reference", 1), group("output", 1)},
        {group("input", 1), group("reference", 1, 256), group("output", 1)},
        {group("input", 1), group("reference", 1), group("output", 1, 767)},
        {group("input", 1, 0), group("reference", 1, 0), group("output", 1, 0)},
    };
    for (const auto& [input, reference, output] : cases) {
        declare({input, reference}, {output});
        expect_refusal("[lib.dll] does not take blocks of float samples, use dummy function");
    }
}

}  // namespace
}  // namespace qel::test
