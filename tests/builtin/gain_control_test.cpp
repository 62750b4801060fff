/*
 * Tests the gain control, a digital gain with a compressor that can be switched off, mostly
 * through media_driver. Its output is held against fixed samples and against plain_gain_control,
 * which may differ by one step, while the vector paths must agree with each other exactly. Further
 * tests cover rounding, recovery from extreme settings, separate channels in one handle,
 * parameters, status codes and the numbering of instances.
 */
#include "builtin/gain_control/gain_control.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

#include "builtin/allocation_ban.h"
#include "builtin/check_signal.h"
#include "builtin/media_driver.h"
#include "builtin/narrower_path.h"
#include "builtin/plain_gain_control.h"

namespace qel::test {
namespace {

using samples = std::vector<int16_t>;

constexpr media_library library = QEL_MEDIA_LIBRARY(qel_builtin_gc);
constexpr const char* gain = "gc_digital_gain_dB";
constexpr const char* enable = "pre_drc_enable";
constexpr const char* threshold = "pre_drc_thd_db";

// block_length is the number of samples in each call. The values may be far out of the usual
// range, such as a rate of 0 or an infinite threshold.
struct scenario {
    uint32_t rate_hz;
    float gain_db, threshold_db;
    size_t block_length;
};

// Each call makes a new instance, so runs on different vector paths start from the same state.
samples controlled(const scenario& setup, const samples& signal) {
    media_driver control(library, setup.rate_hz);
    require_success(control.set(gain, setup.gain_db));
    require_success(control.set(threshold, setup.threshold_db));
    return process_in_blocks(control, signal, setup.block_length);
}

int largest_difference(const samples& a, const samples& b) {
    // An inner product with the maximum in place of the sum and the distance in place of the
    // product. It works in int because two samples can be 65535 apart. b must be at least as long
    // as a.
    return std::inner_product(a.begin(), a.end(), b.begin(), 0, std::ranges::max,
                              [](int x, int y) { return std::abs(x - y); });
}

// The check signal, then a loud level that steps down a little and stays, which is where rounding errors add up.
samples demanding_signal() {
    samples signal = check_signal(8000);
    signal.insert(signal.end(), 100, -32768);
    signal.insert(signal.end(), 30000, 25000);
    return signal;
}

TEST(gain_control, attacks_a_full_scale_step_as_the_independent_model_does) {
    EXPECT_EQ(media_driver(library, 16000).run(samples{32767}), samples{24603});
    // The third sample equals the first one at 16000 Hz, since three samples at 48000 Hz last as
    // long as one there: the attack follows time, not the number of samples.
    EXPECT_EQ(media_driver(library, 48000).run(samples(4, 32767)), (samples{28459, 26031, 24603, 23740}));
    // 16384 is about 6 dB below full scale and so under the initial threshold of -4 dB; it passes
    // unchanged.
    EXPECT_EQ(media_driver(library, 48000).run(samples(4, 16384)), samples(4, 16384));
}

TEST(gain_control, stays_within_one_step_of_the_plain_form_with_the_same_bits_on_every_vector_path) {
    const scenario scenarios[] = {{48000, 0, -4, 480},     {48000, 20, -4, 480},      {44100, 12.5f, -20, 441},
                                  {16000, -10, -60, 1},    {8000, 40, 0, 1500},       {60928, 96, -12, 65535},
                                  {0, 20, -4, 77},         {48000, 6, INFINITY, 480}, {48000, -INFINITY, -4, 480},
                                  {48000, 0, -1e30f, 480}, {48000, 1000, -4, 480}};
    const samples signal = demanding_signal();
    for (const scenario& setup : scenarios) {
        SCOPED_TRACE(testing::Message() << setup.gain_db << " dB, threshold " << setup.threshold_db);
        // The reference keeps state between blocks, so each scenario gets its own.
        plain_gain_control reference{setup.rate_hz, setup.gain_db, setup.threshold_db};
        const samples output = controlled(setup, signal);
        EXPECT_LE(largest_difference(output, process_in_blocks(reference, signal, setup.block_length)), 1);
        for (const vector_path path : narrower_paths) {
            const narrower_path narrower(path);
            // The single step allowed against the plain form does not apply here: every path must
            // give the same samples.
            EXPECT_EQ(largest_difference(output, controlled(setup, signal)), 0) << static_cast<int>(path);
        }
    }
}

TEST(gain_control, without_the_compressor_saturates_and_rounds_halves_away_from_zero) {
    media_driver control(library, 48000);
    control.set(enable, 2);
    // 6.0206 dB is a factor of 2, so 20000 would become 40000 and is held at 32767.
    control.set(gain, 6.0206f);
    EXPECT_EQ(control.run(samples{20000, -20000, 16000}), (samples{32767, -32768, 32000}));
    control.set(gain, -20);
    // A factor of 0.1 turns 5 into 0.5 and 25 into 2.5, which give 1 and 3; rounding halves to
    // even would give 0 and 2.
    EXPECT_EQ(control.run(samples{5, -5, 25, -25, 4, -14}), (samples{1, -1, 3, -3, 0, -1}));
}

TEST(gain_control, recovers_once_an_absurd_setting_is_taken_back) {
    const samples quiet(480, 1000);
    for (const auto& [name, value] : {std::pair{gain, 1000.0f}, std::pair{threshold, -INFINITY}}) {
        media_driver control(library, 48000);
        control.set(name, value);
        // The extreme setting silences the output. The same instance is used afterwards, so an
        // infinity or NaN left in its state would show in the second run.
        EXPECT_EQ(control.run(quiet), samples(480));
        control.set(name, 0);
        EXPECT_EQ(control.run(quiet), quiet) << name;
    }
}

TEST(gain_control, compresses_each_channel_by_itself_at_its_own_rate_in_place_and_without_allocating) {
    qel_media_handle handle{};
    handle.mode = QEL_MEDIA_MODE_PROCESS;
    handle.input_channels = 3;
    ASSERT_EQ(library.alloc(&handle), 0);
    // The expected values are those of the single-channel test above. The quiet channel lies
    // between two loud ones and would be turned down if they shared a level.
    samples fast{32767, 32767}, quiet{1000}, slow{32767};
    qel_media_buffer buffers[] = {buffer_over(fast, 48000), buffer_over(quiet, 48000), buffer_over(slow, 16000)};
    EXPECT_EQ(without_memory([&] { return library.process(buffers, nullptr, buffers, &handle); }), 0);
    EXPECT_EQ(fast, (samples{28459, 26031}));
    EXPECT_EQ(quiet, samples{1000});
    EXPECT_EQ(slow, samples{24603});
    library.dealloc(&handle);
}

TEST(gain_control, reads_back_its_parameters_and_keeps_them_when_given_a_nan) {
    const struct {
        const char* name;
        // Gain and threshold are kept as given, without limits. The switch is cut to a whole
        // number of 16 bits: -1 becomes 65535 and 65537 becomes 1. 1e10 does not fit in 32 bits
        // and gives 0, not its low 16 bits, which would be 58368.
        float initial, given, stored;
    } cases[] = {{gain, 0, -300.5f, -300.5f}, {threshold, -4, 7.25f, 7.25f}, {enable, 1, 0.9f, 0}, {enable, 1, 2.5f, 2},
                 {enable, 1, -1, 65535},      {enable, 1, 65537, 1},         {enable, 1, 1e10f, 0}};
    for (const auto& [name, initial, given, stored] : cases) {
        media_driver control(library, 48000);
        // A refused NaN must leave the initial value, which the next line reads.
        EXPECT_EQ(control.set(name, NAN), 10);
        EXPECT_EQ(control.get(name), initial) << name;
        EXPECT_EQ(control.set(name, given), 0);
        EXPECT_EQ(control.get(name), stored) << name << " = " << given;
    }
}

TEST(gain_control, refuses_bad_parameter_calls) {
    media_driver control(library, 48000);
    qel_media_handle empty{};
    // The unknown name differs from the real one only in the case of its last letter.
    qel_media_param unnamed{}, good{gain, 1, 0}, unknown{"gc_digital_gain_db", 1, 0};
    for (const auto call : {library.params_set, library.params_get}) {
        EXPECT_EQ(call(nullptr, nullptr), 10);
        EXPECT_EQ(call(&unnamed, nullptr), 9);
        EXPECT_EQ(call(&good, nullptr), 2);
        EXPECT_EQ(call(&good, &empty), 2);
        EXPECT_EQ(call(&unknown, control.handle()), 10);
    }
}

TEST(gain_control, leaves_the_output_alone_when_idle_or_given_a_bad_call) {
    media_driver control(library, 48000);
    samples output{7};
    qel_media_buffer good = buffer_over(output, 48000), hollow{nullptr, 1, 48000, 0};
    // A copy with its instance removed, so that the missing instance is the only fault and the
    // driver keeps its own handle intact.
    qel_media_handle empty = *control.handle();
    empty.instance = nullptr;
    EXPECT_EQ(library.process(&good, nullptr, &good, nullptr), 2);
    EXPECT_EQ(library.process(&good, nullptr, &good, &empty), 2);
    for (qel_media_buffer* bad : {&hollow, static_cast<qel_media_buffer*>(nullptr)}) {
        EXPECT_EQ(library.process(bad, nullptr, &good, control.handle()), 2);
        EXPECT_EQ(library.process(&good, nullptr, bad, control.handle()), 2);
    }
    // Mode 0 reports success and does nothing, while mode 2 is refused with 3. Neither may write
    // to the output.
    for (const auto& [mode, status] : {std::pair{0, 0}, std::pair{2, 3}}) {
        control.handle()->mode = mode;
        EXPECT_EQ(control.process(samples{100}, output), status);
    }
    EXPECT_EQ(output, samples{7});
}

TEST(gain_control, numbers_its_instances_and_guards_their_lifetime) {
    media_driver earlier(library, 48000);
    qel_media_handle handle{};
    EXPECT_EQ(library.alloc(nullptr), 2);
    // Neither this failure nor the refused null handle may use up a number: the next instance must
    // directly follow the earlier one.
    EXPECT_EQ(without_memory([&] { return library.alloc(&handle); }), 1);
    ASSERT_EQ(library.alloc(&handle), 0);
    EXPECT_EQ(handle.instance_number, earlier.handle()->instance_number + 1);
    // A handle in use is refused and must keep its instance, which the release below still finds.
    EXPECT_EQ(library.alloc(&handle), 7);
    EXPECT_EQ(library.dealloc(&handle), 0);
    EXPECT_EQ(library.dealloc(&handle), 8);
    EXPECT_EQ(library.dealloc(nullptr), 2);
}

TEST(gain_control, identifies_itself_and_declares_one_channel_in_and_one_out) {
    qel_dll_information about{};
    ASSERT_EQ(qel_builtin_gc::qel_get_dll_information(&about), 0);
    EXPECT_EQ(std::to_array(about.identification),
              (std::array<uint32_t, 12>{4, 0xFFFFFFFF, 0x20241029, 7, 19, 2, 0x704B9841, 1, 24, 16, 14, 5}));
    EXPECT_EQ(std::tuple(about.input_channels, about.reference_channels, about.output_channels), std::tuple(1, 0, 1));
}

}  // namespace
}  // namespace qel::test
