#include "host/signal_processing_eq.h"

#include "host/host_fixture.h"

namespace qel::test {
namespace {

using equaliser_wrapper = host_fixture;

TEST_F(equaliser_wrapper, sends_a_section_in_order_and_filters_its_block) {
    library_control& library = install(L"eq_library.dll");
    record_settings(library);
    {
        qel_signal_processing_eq wrapper({L"lib.dll", 16000, 160, 1});
        // The value of 1001 is sent before that of 1097, although it is written last, and "abc" is
        // passed over. Both ids go out under the name dbGain1, so the library receives 3 and then
        // -2.
        wrapper.set_params_from_json(json(R"({"1097": {"def": -2}, "abc": {"def": 1}, "1001": {"def": 3}})"));
        wrapper.input()[159] = 42;
        without_memory([&] { wrapper.process(); });
        EXPECT_EQ(wrapper.output()[159], 42);
    }
    // Counted after the wrapper's scope has ended, since its destructor releases the instance.
    EXPECT_EQ(library.live_instances, 0);
    EXPECT_EQ(received, (settings{{"dbGain1", 3}, {"dbGain1", -2}}));
    EXPECT_EQ(log.take(),
              (lines{"[qel][info] eq[1] dbGain1 -> 3.000000\n", "[qel][info] eq[1] dbGain1 -> -2.000000\n"}));
}

TEST_F(equaliser_wrapper, runs_the_built_in_equaliser_only_when_a_file_of_its_name_loads) {
    const qel_eq_lib_desc desc{L"QEL_EQ.DLL", 48000, 480, 0};
    // No file of that name exists yet, so even the built-in equaliser stays unloaded.
    EXPECT_FALSE(qel_signal_processing_eq(desc).loaded());

    // A file without the needed exports is enough, and its name may differ in case. Its zero
    // allocs at the end show that the filtering was not its work.
    const library_control& file = install(L"eq_library_incomplete.dll", L"qel_eq.dll");
    qel_signal_processing_eq wrapper(desc);
    wrapper.set_params_from_json(json(R"({"1000": {"def": 2}, "1002": {"def": 4000}})"));
    // A constant level over 480 samples at 48000 Hz, which is 10 ms. The first output still shows
    // the jump from silence, and the last has settled at zero.
    std::ranges::fill(wrapper.input(), 10000);
    wrapper.process();
    EXPECT_GT(wrapper.output().front(), 5000);  // A high-pass lets the step through, and then blocks the level.
    EXPECT_EQ(wrapper.output().back(), 0);
    EXPECT_EQ(file.allocs, 0);
}

TEST_F(equaliser_wrapper, never_calls_a_library_that_is_absent_incomplete_or_without_an_instance) {
    install(L"eq_library_incomplete.dll", L"incomplete.dll");
    install(L"eq_library.dll", L"failing.dll").alloc_status = 7;
    for (const wchar_t* name : {L"absent.dll", L"incomplete.dll", L"failing.dll"}) {
        qel_signal_processing_eq wrapper({name, 48000, 480, 0});
        wrapper.set_params_from_json(json(R"({"1000": {"def": 1}})"));
        wrapper.process();
        EXPECT_FALSE(wrapper.loaded());
    }
    EXPECT_EQ(log.take(), (lines{"[qel][err] eq load lib failed\n", "[qel][err] eq get function failed\n",
                                 "[qel][err] Failed to alloc for lib: failing.dll, ret: 7\n"}));
}

TEST_F(equaliser_wrapper, is_not_loaded_when_there_is_no_memory_for_its_blocks) {
    const library_control& library = install(L"eq_library.dll");
    const allocation_ban ban(30000);
    qel_signal_processing_eq wrapper({L"lib.dll", 48000, 30000, 0});
    wrapper.process();
    EXPECT_FALSE(wrapper.loaded());
    // The blocks are allocated before the library is asked for an instance, so a failure leaves
    // nothing to release.
    EXPECT_EQ(library.allocs, 0);
}

}  // namespace
}  // namespace qel::test
