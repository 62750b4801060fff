#include "host/lib_registry.h"

#include "host/host_fixture.h"

namespace qel::test {
namespace {

class lib_registry : public host_fixture {
protected:
    library_control& configure(lib_feature feature, const wchar_t* source, const wchar_t* name) {
        registry.set_lib(feature, {name, 16000, 256});
        return install(source, name);
    }

    qel_lib_registry registry;
};

TEST_F(lib_registry, loads_each_library_by_its_own_interface_and_keeps_placeholders_for_the_rest) {
    registry.set_lib(1, {L"absent.dll", 16000, 256});
    configure(2, L"media_library.dll", L"v1.dll");
    configure(4, L"comp_library_incomplete.dll", L"incomplete.dll");
    // The size of a 16-bit sample makes this otherwise complete library unfit for float blocks.
    configure(8, L"comp_library.dll", L"int16_v2.dll").sample_size = sizeof(int16_t);
    // No feature has this bit, so the log below has no line for the file, neither of success nor
    // of failure.
    configure(64, L"media_library.dll", L"unknown_bit.dll");
    configure(lib_feature_48k_processor, L"comp_library.dll", L"a_v2.dll");
    registry.load_all(processing_mode::default_mode);

    EXPECT_EQ(
        log.take(),
        (lines{"[qel][err] [absent.dll] Failed to load library: 0x0000007E, use dummy function\n",
               "[qel][info] [v1.dll] Succeeded to load v1 library\n",
               "[qel][err] [incomplete.dll] Failed to load function, use dummy function\n",
               "[qel][err] [int16_v2.dll] does not take blocks of float samples, use dummy function\n",
               "[qel][info] [a_v2.dll] Succeeded to load v2 library\n", "[qel][aenc_dbg] lib version: a_v2.dll\n"}));
    // Counts the slots whose library failed, 1, 4 and 8, together with those that were never
    // configured.
    EXPECT_EQ(std::ranges::count(registry.processors(), L"dummy.dll", &qel_signal_processing_intf::file_name), 6);
    EXPECT_EQ(registry.current()->feature(), lib_feature_48k_processor);
    ASSERT_EQ(registry.load_times().size(), 2u);
    // The times are ordered by name: a_v2.dll comes first although the log shows v1.dll loading
    // before it.
    EXPECT_EQ(registry.load_times().begin()->first, L"a_v2.dll");
}

TEST_F(lib_registry, loads_the_others_when_there_is_no_memory_for_the_blocks_of_one) {
    configure(1, L"media_library.dll", L"small.dll");
    configure(2, L"media_library.dll", L"large.dll");
    // Replaces the 256 samples that configure gave with a block length that runs into the ban
    // below, while the blocks of small.dll stay under it.
    registry.set_lib(2, {L"large.dll", 16000, 30000});
    {
        const allocation_ban ban(30000);
        registry.load_all(processing_mode::default_mode);
    }
    // The code is zero because the file itself loads and just the memory for its blocks is
    // lacking.
    EXPECT_EQ(log.take(), (lines{"[qel][info] [small.dll] Succeeded to load v1 library\n",
                                 "[qel][err] [large.dll] Failed to load library: 0x00000000, use dummy function\n",
                                 "[qel][aenc_dbg] lib version: small.dll\n"}));
    EXPECT_TRUE(registry.switch_lib(1));
    EXPECT_FALSE(registry.switch_lib(2));
}

TEST_F(lib_registry, switches_only_to_a_loaded_library) {
    // Before load_all the current library is the placeholder, and a known feature cannot be
    // switched to.
    EXPECT_FALSE(registry.switch_lib(1));
    EXPECT_EQ(log.take(), lines{"[qel][aenc_dbg] lib is not initialized. Current LIB : dummy.dll\n"});
    configure(1, L"media_library.dll", L"v1.dll");
    configure(lib_feature_48k_accelerator, L"comp_library.dll", L"v2.dll");
    registry.load_all(processing_mode::default_mode);
    log.take();

    EXPECT_TRUE(registry.switch_lib(1));
    EXPECT_EQ(log.take(), lines{"[qel][aenc_dbg] switch to lib: v1.dll\n"});
    // A known feature without a library is refused with false, a bit that is no feature with an
    // exception. Neither changes the current library, as the last check shows.
    EXPECT_FALSE(registry.switch_lib(lib_feature_48k_processor));
    EXPECT_THROW(registry.switch_lib(64), std::out_of_range);
    EXPECT_EQ(registry.current()->kind(), wrapper_kind::interface_1);
}

TEST_F(lib_registry, dumps_what_the_current_library_answers_in_the_type_of_its_interface) {
    for (library_control* library :
         {&configure(1, L"media_library.dll", L"v1.dll"), &configure(2, L"comp_library.dll", L"v2.dll")}) {
        library->parameters.set("aec_enable", -1);
        library->parameters.set("aes_suppress_level_knob", 0.25);
    }
    registry.load_all(processing_mode::speech);
    // The first interface answers in floats, so -1 is printed with decimals, while the second
    // answers it as an integer.
    for (const auto& [feature, integer] : {std::pair{1, "aec_enable: -1.000000"}, {2, "aec_enable: -1"}}) {
        registry.switch_lib(feature);
        lines dump = registry.dump_parameters();
        EXPECT_EQ(dump.size(), 2u + 31u);
        // Keeps the two heading lines and the first three of the 31 parameters. The middle one was
        // never set, so its query fails.
        dump.resize(5);
        EXPECT_EQ(dump, (lines{"QEL Mode: speech", "QEL Scenario: ul_aec_nr", integer, "aes_enable: query_failed",
                               "aes_suppress_level_knob: 0.250000"}));
    }
}

}  // namespace
}  // namespace qel::test
