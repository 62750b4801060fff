/*
 * Tests the equaliser through its library interface, mostly by way of eq_driver. Its sound is
 * compared with fixed checksums, which must hold on every vector path, and bit for bit with
 * plain_equaliser, a second implementation that gets the same bands and the same blocks. The
 * remaining tests cover the handling of filter state, the limits and traces of parameters, the
 * status codes for bad calls and the life of an instance.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <random>

#include "builtin/allocation_ban.h"
#include "builtin/check_signal.h"
#include "builtin/eq_driver.h"
#include "builtin/narrower_path.h"
#include "builtin/plain_equaliser.h"
#include "builtin/standard_output.h"

namespace qel::test {
namespace {

using enum eq::filter_type;

constexpr size_t block_length = eq_driver::block_length;

// Noise, then noise with a sawtooth.
std::vector<int16_t> busy_signal(size_t blocks) {
    const std::vector<int16_t> signal = check_signal(48000);
    // Half of the blocks come from each side of sample 48000, where the sawtooth joins in. For 40
    // blocks these are samples 38400 to 57599; more than 200 blocks would reach back before the
    // start.
    const auto middle = signal.begin() + 48000;
    return {middle - blocks * block_length / 2, middle + blocks * block_length / 2};
}

std::vector<int16_t> equalised(const eq::eq_params& params, std::span<const int16_t> signal) {
    eq_driver equaliser;
    // Each successful set prints a line, which is caught here to keep it out of the test's own
    // output.
    standard_output_of([&] { equaliser.set_all(params); });
    return equaliser.run(signal);
}

std::vector<int16_t> plainly_equalised(const eq::eq_params& params, std::span<const int16_t> signal) {
    plain_equaliser plain(params);
    return process_in_blocks(plain, signal, block_length);
}

uint32_t check_sum_of_three_bands() {
    eq::eq_params params = eq::default_params;
    params[0] = {high_pass, 0, 80, 0.7071f};
    params[3] = {peaking, 12, 1000, 2};
    params[7].type = low_pass;
    return crc32(equalised(params, check_signal(48000)));
}

TEST(equaliser, matches_the_independent_model_on_every_vector_path) {
    // Checks the input first, so that a changed check signal is not mistaken for a changed
    // equaliser.
    ASSERT_EQ(crc32(check_signal(48000)), 0x6e750504u);
    EXPECT_EQ(check_sum_of_three_bands(), 0x7bd074e8u);
    for (const vector_path path : narrower_paths) {
        const narrower_path narrower(path);
        EXPECT_EQ(check_sum_of_three_bands(), 0x7bd074e8u) << static_cast<int>(path);
    }
}

TEST(equaliser, gives_the_bits_of_the_plain_cascade_whatever_the_bands) {
    std::vector<int16_t> signal = busy_signal(40);
    // Blocks 15 to 29 become silent. The filters ring out there with nothing going in, and then
    // start again from what is left when the sound returns.
    std::fill_n(signal.begin() + 15 * block_length, 15 * block_length, 0);
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(1);
    const auto between = [&](float low, float high) { return std::uniform_real_distribution(low, high)(random); };
    for (int round = 0; round < 40; ++round) {
        eq::eq_params params;
        for (eq::band_params& band : params) {
            const auto type = random() % 2 ? peaking : static_cast<eq::filter_type>(random() % 4);
            // The exponent is uniform, so each octave from 24 Hz to 24 kHz is equally likely: 0.5
            // gives about 759 Hz. Inside braces the calls run from left to right, which keeps the
            // sequence of random numbers defined.
            band = {type, between(-20, 30), 24 * std::pow(1000.0f, between(0, 1)), between(0.1f, 8)};
        }
        ASSERT_TRUE(equalised(params, signal) == plainly_equalised(params, signal)) << "round " << round;
    }
}

TEST(equaliser, passes_every_sample_value_unchanged_when_new) {
    // 137 blocks are 65760 samples, the fewest whole blocks that hold all 65536 values. The count
    // wraps from 32767 to -32768 on its way.
    std::vector<int16_t> signal(137 * block_length);
    std::iota(signal.begin(), signal.end(), int16_t{0});
    EXPECT_TRUE(eq_driver().run(signal) == signal);
}

TEST(equaliser, band_that_diverges_starts_again_instead_of_staying_silent) {
    eq::eq_params params = eq::default_params;
    // The centre is at half the sampling rate, the highest value the parameter can take.
    params[2] = {low_pass, 0, 24000, 1};
    const std::vector<int16_t> signal = check_signal(48000), output = equalised(params, signal);
    EXPECT_TRUE(output == plainly_equalised(params, signal));

    // The band overflows after some seconds. Once it has been cleared, it lets nearly everything through again.
    const auto overflow = std::search_n(output.begin() + 5 * 48000, output.end(), 8, 0);
    // The effect of the clearing is looked for from the next block on. An overflow at sample
    // 250000 lies in block 520, so the comparison starts at 250080.
    const size_t next_block = ((overflow - output.begin()) / block_length + 1) * block_length;
    ASSERT_LT(next_block, output.size());
    for (size_t n = next_block; n < next_block + 20; ++n) EXPECT_NEAR(output[n], signal[n], 1);
}

TEST(equaliser, works_in_place_and_without_allocating) {
    eq::eq_params params = eq::default_params;
    params[4].type = low_pass;
    std::vector<int16_t> block = busy_signal(1);
    const std::vector<int16_t> expected = equalised(params, block);
    eq_driver equaliser;
    // Sets the same band as params[4] above, which relies on low_pass having the value 1. It stays
    // outside the memory ban because it builds a string and prints.
    equaliser.set("filter5_type", 1);
    // Input and output are the same block, so a sample written too early would spoil input still
    // to be read.
    EXPECT_EQ(without_memory([&] { return equaliser.process(block, block); }), 0);
    EXPECT_EQ(block, expected);
}

TEST(equaliser, only_a_successful_set_clears_the_filters) {
    const std::vector<int16_t> loud(block_length, 10000), silence(block_length);
    eq_driver equaliser;
    // Any filter with a memory would do: what it keeps of the loud block sounds on into the
    // silence, which shows whether the state was cleared.
    equaliser.set("filter1_type", 1);
    equaliser.run(loud);
    // Reading a value, naming a band that does not exist and passing a NaN must each leave the
    // state alone.
    equaliser.get("Q8");
    equaliser.set("Q9", 1);
    equaliser.set("Q8", NAN);
    EXPECT_NE(equaliser.run(silence), silence);

    // Fills the state again, since the silent run has let it decay. The set that follows concerns
    // band 8 but must also clear band 1, the one that rings.
    equaliser.run(loud);
    equaliser.set("Q8", 1);
    EXPECT_EQ(equaliser.run(silence), silence);
}

TEST(equaliser, starts_with_flat_bands_an_octave_apart) {
    eq_driver equaliser;
    for (int band = 1; band <= 8; ++band) {
        const std::string number = std::to_string(band);
        EXPECT_EQ(equaliser.get("filter" + number + "_type"), 0);
        EXPECT_EQ(equaliser.get("dbGain" + number), 0);
        // Gives 125 Hz for band 1 and 16000 Hz for band 8.
        EXPECT_EQ(equaliser.get("center_freq" + number), 62.5f * (1 << band));
        EXPECT_EQ(equaliser.get("Q" + number), 1);
    }
}

TEST(equaliser, limits_a_value_and_writes_back_and_traces_what_it_took) {
    const struct {
        std::string name;
        // The value written back and the one stored can differ: a type of 2.9 is written back as
        // 2.9 but stored as 2. The range is checked before the fraction is dropped, so 3.7 becomes
        // 0 and not 3. Gains, frequencies and Q go to the nearest limit instead.
        float given, taken, stored;
    } cases[] = {{"filter2_type", 2.9f, 2.9f, 2}, {"filter2_type", 3.7f, 0, 0},
                 {"filter8_type", 3, 3, 3},       {"filter8_type", -0.5f, 0, 0},
                 {"dbGain1", 250, 200, 200},      {"dbGain7", -INFINITY, -200, -200},
                 {"center_freq8", -10, 0, 0},     {"center_freq8", 30000, 24000, 24000},
                 {"Q4", 0.05f, 0.1f, 0.1f},       {"Q4", 31, 30, 30}};
    eq_driver equaliser;
    for (const auto& [name, given, taken, stored] : cases) {
        qel_media_param param{name.c_str(), given, 0};
        // Both calls are made inside the capture because reading a parameter prints a line too.
        const std::string lines = standard_output_of([&] {
            EXPECT_EQ(qel_builtin_eq::qel_eq_lib_params_set(&param, equaliser.handle()), 0);
            EXPECT_EQ(equaliser.get(name), stored) << name;
        });
        EXPECT_EQ(param.value, taken) << name;
        EXPECT_EQ(lines, "SET " + name + " = " + std::to_string(taken) + "\nGET " + name + " = " +
                             std::to_string(stored) + "\n");
    }
}

TEST(equaliser, refuses_bad_parameters_without_a_trace) {
    eq_driver equaliser;
    void* empty = nullptr;
    qel_media_param unnamed{}, good{"Q1", 2, 0};
    const std::string lines = standard_output_of([&] {
        for (const auto call : {qel_builtin_eq::qel_eq_lib_params_set, qel_builtin_eq::qel_eq_lib_params_get}) {
            // These calls fix the order of the checks: first a missing parameter, then a missing
            // name, then the handle, and the name itself last. A call with several faults reports
            // the first.
            EXPECT_EQ(call(nullptr, nullptr), 10);
            EXPECT_EQ(call(&unnamed, nullptr), 9);
            EXPECT_EQ(call(&good, nullptr), 2);
            EXPECT_EQ(call(&good, &empty), 2);
            // A name must match in full and in case, and its number must be from 1 to 8.
            for (const char* name : {"", "Q", "Q0", "Q9", "Q11", "q1", "filter1", "filter1_Type"}) {
                qel_media_param unknown{name, 2, 0};
                EXPECT_EQ(call(&unknown, equaliser.handle()), 10) << name;
            }
        }
        for (const char* name : {"filter1_type", "dbGain1", "center_freq1", "Q1"})
            EXPECT_EQ(equaliser.set(name, NAN), 10);
    });
    EXPECT_EQ(lines, "");
    // The NaN given to Q1 above must not have replaced its initial value.
    EXPECT_EQ(equaliser.get("Q1"), 1);
}

TEST(equaliser, refuses_bad_blocks_and_leaves_the_output_alone) {
    eq_driver equaliser;
    const std::vector<int16_t> input(481, 1), untouched(481, 7);
    std::vector<int16_t> output = untouched;
    // A block must have exactly 480 samples, so one more and one fewer are both refused.
    EXPECT_EQ(equaliser.process(input, output), 1);
    EXPECT_EQ(equaliser.process(std::span(input).first(479), output), 1);

    void* empty = nullptr;
    // hollow has a valid length and rate, so the missing samples are its only fault.
    qel_media_buffer good = buffer_over(std::span(output).first(480), 48000), hollow{nullptr, 480, 48000, 0};
    const auto process = qel_builtin_eq::qel_eq_lib_process;
    EXPECT_EQ(process(&good, &good, nullptr), 2);
    EXPECT_EQ(process(&good, &good, &empty), 2);
    for (qel_media_buffer* bad : {&hollow, static_cast<qel_media_buffer*>(nullptr)}) {
        EXPECT_EQ(process(bad, &good, equaliser.handle()), 2);
        EXPECT_EQ(process(&good, bad, equaliser.handle()), 2);
    }
    EXPECT_EQ(output, untouched);
}

TEST(equaliser, reports_a_failed_allocation_and_a_second_release) {
    const auto alloc = qel_builtin_eq::qel_eq_lib_alloc, dealloc = qel_builtin_eq::qel_eq_lib_dealloc;
    void* handle = nullptr;
    EXPECT_EQ(alloc(nullptr), 2);
    // A failed allocation must leave the handle in a state in which the next attempt can succeed.
    EXPECT_EQ(without_memory([&] { return alloc(&handle); }), 1);
    ASSERT_EQ(alloc(&handle), 0);
    EXPECT_EQ(dealloc(&handle), 0);
    // The handle variable is the same, so the first release has to leave a mark in it by which the
    // second is recognised.
    EXPECT_EQ(dealloc(&handle), 8);
    EXPECT_EQ(dealloc(nullptr), 2);
}

TEST(equaliser, identifies_itself_and_declares_one_channel_in_and_one_out) {
    qel_dll_information about{};
    ASSERT_EQ(qel_builtin_eq::qel_builtin_eq_get_info(&about), 0);
    EXPECT_EQ(std::to_array(about.identification),
              (std::array<uint32_t, 12>{4, 0, 0x20241029, 7, 19, 3, 0xABCD, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::tuple(about.input_channels, about.reference_channels, about.output_channels), std::tuple(1, 0, 1));
}

}  // namespace
}  // namespace qel::test
