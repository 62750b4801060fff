#include "builtin/ecns/ecns.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "builtin/allocation_ban.h"
#include "builtin/check_signal.h"
#include "builtin/media_driver.h"
#include "builtin/narrower_path.h"
#include "builtin/standard_output.h"

namespace qel::test {
namespace {

namespace library = qel_builtin_ecns;
using samples = std::vector<int16_t>;

// Thresholds that take the voice model out of the result.
constexpr float never_voice = 125, always_voice = 0;

struct suppressor : media_driver {
    explicit suppressor(uint32_t rate_hz) : media_driver(QEL_MEDIA_LIBRARY(library), rate_hz) {}
    suppressor(uint32_t rate_hz, float voice_threshold) : suppressor(rate_hz) {
        set("ltnr_voice_nr_over_thd_cnt_thd", voice_threshold);
    }
};

// Muted from block 300 up to block 350. The value 2 in between must change nothing.
samples run_with_mute(suppressor& instance, std::span<const int16_t> signal, uint32_t rate_hz) {
    struct stretch {
        size_t first_block, blocks;
        float mute_flag;
    };
    samples output;
    for (const stretch each : {stretch{0, 150, 0}, {150, 150, 2}, {300, 25, 1}, {325, 25, 2}, {350, 450, 0}}) {
        instance.set("ltnr_mute_flag", each.mute_flag);
        const samples part =
            instance.run(signal.subspan(each.first_block * rate_hz / 100, each.blocks * rate_hz / 100));
        output.insert(output.end(), part.begin(), part.end());
    }
    return output;
}

// The check signal's silence, noise and sawtooth in turn at the smallest and the largest levels, and clipped.
samples extreme_signal(uint32_t rate_hz) {
    constexpr std::array gains{1.0, 4.0, 0.003, 1000.0, 30.0};
    samples signal = check_signal(rate_hz);
    for (size_t n = 0; n < signal.size(); ++n) {
        const double gain = gains[n / (rate_hz * 13 / 10) % gains.size()];
        signal[n] = static_cast<int16_t>(std::clamp(signal[n] * gain, -32768.0, 32767.0));
    }
    return signal;
}

struct check_values {
    uint32_t rate_hz, signal, without_voice, with_voice_and_mute, at_extremes;
};

class ecns_exactness : public testing::TestWithParam<check_values> {
protected:
    static void expect_check_values(const check_values& expected) {
        const uint32_t rate_hz = expected.rate_hz;
        ASSERT_EQ(crc32(check_signal(rate_hz)), expected.signal);
        EXPECT_EQ(crc32(suppressor(rate_hz, never_voice).run(check_signal(rate_hz))), expected.without_voice);

        suppressor voiced(rate_hz, always_voice);
        voiced.set("ltnr_floor", 8192);
        EXPECT_EQ(crc32(run_with_mute(voiced, check_signal(rate_hz), rate_hz)), expected.with_voice_and_mute);

        // A floor above a half lets the start-up attenuation reach 1, which makes it stretch its time.
        suppressor stretched(rate_hz, never_voice);
        stretched.set("ltnr_floor", 17000);
        EXPECT_EQ(crc32(stretched.run(extreme_signal(rate_hz))), expected.at_extremes);
    }
};

TEST_P(ecns_exactness, output_matches_the_check_values) {
    expect_check_values(GetParam());
}

TEST_P(ecns_exactness, narrower_vector_paths_give_the_same_bits) {
    for (const vector_path path : narrower_paths) {
        SCOPED_TRACE(static_cast<int>(path));
        const narrower_path narrower(path);
        expect_check_values(GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(rates, ecns_exactness,
                         testing::Values(check_values{16000, 0x203a07ff, 0xe802c46b, 0x886bcf0b, 0xe4f0a249},
                                         check_values{44100, 0x5b614b28, 0xc5fc6ffe, 0x5a6de556, 0xa7b3d903},
                                         check_values{48000, 0x6e750504, 0x01058cbc, 0xc6acf160, 0xf1852648}),
                         [](const auto& test) { return std::to_string(test.param.rate_hz); });

TEST(ecns, block_may_be_processed_in_place) {
    samples signal = check_signal(48000);
    signal.resize(48000);
    const samples expected = suppressor(48000, never_voice).run(signal);
    suppressor instance(48000, never_voice);
    for (size_t start = 0; start < signal.size(); start += 480) {
        const std::span block = std::span(signal).subspan(start, 480);
        instance.process(block, block);
    }
    EXPECT_EQ(signal, expected);
}

TEST(ecns, writes_one_block_or_refuses_a_short_buffer_untouched) {
    struct {
        uint32_t rate_hz;
        size_t input, output, written;
    } const cases[] = {{16000, 160, 200, 160}, {16000, 159, 160, 0}, {44100, 480, 480, 441}, {44100, 441, 440, 0},
                       {32000, 500, 500, 480}, {32000, 320, 480, 0}, {8000, 480, 80, 0},     {0, 480, 480, 480}};
    for (const auto& each : cases) {
        samples output(each.output, 7), expected = output;
        std::fill_n(expected.begin(), each.written, 0);
        const int32_t status = suppressor(each.rate_hz).process(samples(each.input), output);
        EXPECT_EQ(status == 0, each.written != 0) << each.rate_hz << ' ' << each.input;
        EXPECT_EQ(output, expected) << each.rate_hz << ' ' << each.input;
    }
}

TEST(ecns, unsupported_rate_gives_silence) {
    suppressor instance(32000, always_voice);
    const samples signal = check_signal(48000);
    EXPECT_EQ(process_in_blocks(instance, signal, 480), samples(signal.size()));
}

// Neither the suppressor's clock nor the detector's moves on, so the start-up attenuation is still all to come.
TEST(ecns, unsupported_rate_leaves_the_instance_as_it_was) {
    suppressor instance(16000, never_voice);
    const samples loud(480, 20000);
    samples output(480);
    qel_media_buffer input_buffer = buffer_over(loud, 32000), output_buffer = buffer_over(output, 32000);
    for (int block = 0; block < 250; ++block) {
        ASSERT_EQ(library::qel_media_intf_process(&input_buffer, nullptr, &output_buffer, instance.handle()), 0);
    }
    const samples signal = check_signal(16000);
    EXPECT_TRUE(instance.run(signal) == suppressor(16000, never_voice).run(signal));
}

struct rate_and_hop {
    uint32_t rate_hz;
    size_t hop;
};

constexpr rate_and_hop hops[] = {{16000, 160}, {44100, 147}, {48000, 160}};

std::span<const int16_t> blocks_of(std::span<const int16_t> signal, uint32_t rate_hz, size_t first, size_t count) {
    return signal.subspan(first * rate_hz / 100, count * rate_hz / 100);
}

// While the detector has found no voice, un-muting starts the suppressor and its start-up attenuation again as a new
// instance starts them: a silent hop, then a gain that rises from 0. In the hop after the silent one, what the muted
// frames left in the synthesis still fades out.
TEST(ecns, unmuting_starts_again_like_a_new_instance) {
    for (const auto [rate_hz, hop] : hops) {
        // Past its silent first half second, the check signal is noise throughout.
        const samples whole = check_signal(rate_hz);
        const std::span signal = blocks_of(whole, rate_hz, 50, 120);
        suppressor unmuted(rate_hz, never_voice), fresh(rate_hz, never_voice);
        unmuted.run(blocks_of(signal, rate_hz, 0, 50));
        unmuted.set("ltnr_mute_flag", 1);
        unmuted.run(blocks_of(signal, rate_hz, 50, 10));
        unmuted.set("ltnr_mute_flag", 0);
        const samples after = unmuted.run(blocks_of(signal, rate_hz, 60, 60));
        const samples expected = fresh.run(blocks_of(signal, rate_hz, 60, 60));
        EXPECT_EQ(samples(after.begin(), after.begin() + hop), samples(hop)) << rate_hz;
        EXPECT_TRUE(std::equal(after.begin() + 2 * hop, after.end(), expected.begin() + 2 * hop)) << rate_hz;
    }
}

// A floor of 1 makes every gain 1, whatever the suppressor has learnt. Set once the detector's two seconds are over, so
// that no start-up attenuation is left, it acts on the next hop and restarts nothing: from the hop after, the output is
// that of an instance that had this floor all along.
TEST(ecns, a_floor_set_while_streaming_acts_from_the_next_hop) {
    constexpr size_t blocks_before = 250, blocks_after = 50;
    for (const auto [rate_hz, hop] : hops) {
        const samples signal = check_signal(rate_hz);
        suppressor changed(rate_hz), unchanged(rate_hz), always(rate_hz);
        always.set("ltnr_floor", 32767);
        for (suppressor* each : {&changed, &unchanged, &always}) {
            each->run(blocks_of(signal, rate_hz, 0, blocks_before));
        }
        changed.set("ltnr_floor", 32767);
        const std::span later = blocks_of(signal, rate_hz, blocks_before, blocks_after);
        const samples output = changed.run(later), old_floor = unchanged.run(later), new_floor = always.run(later);
        EXPECT_FALSE(std::equal(output.begin(), output.begin() + hop, old_floor.begin())) << rate_hz;
        EXPECT_TRUE(std::equal(output.begin() + hop, output.end(), new_floor.begin() + hop)) << rate_hz;
    }
}

TEST(ecns, parameters_have_their_defaults_and_are_stored_apart) {
    const std::pair<const char*, float> defaults[] = {{"ltnr_floor", 3280},
                                                      {"ltnr_pp_cnt_thd", 50},
                                                      {"ltnr_mute_flag", 0},
                                                      {"ltnr_voice_start_frm", 7},
                                                      {"ltnr_voice_nr_thd", 1500},
                                                      {"ltnr_voice_nr_over_thd_cnt_thd", 30},
                                                      {"ltnr_voice_det_consec_frm", 3}};
    suppressor instance(16000);
    for (const auto& [name, value] : defaults) {
        EXPECT_EQ(instance.get(name), value) << name;
        EXPECT_EQ(instance.set(name, value + 100.9f), 0) << name;
    }
    for (const auto& [name, value] : defaults) EXPECT_EQ(instance.get(name), value + 100) << name;
}

TEST(ecns, values_are_truncated_and_only_the_floor_is_limited) {
    struct {
        float given, floor, other;
    } const cases[] = {
        {-5.9f, 50, -5}, {51, 51, 51}, {40000, 32767, 40000}, {0x1p31f, 50, -0x1p31f}, {NAN, 50, -0x1p31f}};
    suppressor instance(16000);
    for (const auto& each : cases) {
        instance.set("ltnr_floor", each.given);
        instance.set("ltnr_voice_nr_thd", each.given);
        EXPECT_EQ(instance.get("ltnr_floor"), each.floor) << each.given;
        EXPECT_EQ(instance.get("ltnr_voice_nr_thd"), each.other) << each.given;
    }
}

TEST(ecns, only_successful_parameter_calls_are_traced) {
    suppressor instance(16000);
    const std::string trace = standard_output_of([&] {
        instance.set("ltnr_floor", 10.5f);
        instance.set("LTNR_FLOOR", 1);
        instance.get("ltnr_floor");
    });
    EXPECT_EQ(trace, "SET ltnr_floor = 10.500000\nGET ltnr_floor = 50.000000\n");
}

TEST(ecns, faulty_parameter_calls_get_their_statuses_in_order) {
    suppressor instance(16000);
    qel_media_handle empty{};
    qel_media_param unnamed{}, unknown{"ltnr_floor_", 0, 0};
    for (const auto call : {library::qel_media_intf_params_set, library::qel_media_intf_params_get}) {
        EXPECT_EQ(call(nullptr, nullptr), 11);
        EXPECT_EQ(call(&unnamed, nullptr), 10);
        EXPECT_EQ(call(&unknown, nullptr), 2);
        EXPECT_EQ(call(&unknown, &empty), 2);
        EXPECT_EQ(call(&unknown, instance.handle()), 11);
    }
}

TEST(ecns, missing_handles_instances_and_samples_are_refused) {
    suppressor instance(16000);
    samples block(160);
    qel_media_buffer good = buffer_over(block, 16000), hollow{nullptr, 160, 16000, 0};
    for (qel_media_buffer* bad : {&hollow, static_cast<qel_media_buffer*>(nullptr)}) {
        EXPECT_EQ(library::qel_media_intf_process(bad, nullptr, &good, instance.handle()), 2);
        EXPECT_EQ(library::qel_media_intf_process(&good, nullptr, bad, instance.handle()), 2);
    }
    EXPECT_EQ(library::qel_media_intf_process(&good, nullptr, &good, nullptr), 2);
    EXPECT_EQ(library::qel_media_intf_alloc(nullptr), 2);
    EXPECT_EQ(library::qel_media_intf_dealloc(nullptr), 2);
    EXPECT_EQ(library::qel_media_intf_dealloc(instance.handle()), 0);
    EXPECT_EQ(library::qel_media_intf_dealloc(instance.handle()), 9);
    EXPECT_EQ(instance.process(block, block), 2);
}

TEST(ecns, only_creating_an_instance_needs_memory) {
    qel_media_handle handle{};
    EXPECT_NE(without_memory([&] { return library::qel_media_intf_alloc(&handle); }), 0);
    EXPECT_EQ(handle.instance, nullptr);

    suppressor instance(48000);
    samples block(480, 1000);
    for (const float mute_flag : {0, 0, 1, 0, 0}) {
        EXPECT_EQ(without_memory([&] { return instance.set("ltnr_mute_flag", mute_flag); }), 0);
        EXPECT_EQ(without_memory([&] { return instance.process(block, block); }), 0);
    }
}

TEST(ecns, identifies_itself_and_declares_one_input_and_one_output) {
    qel_dll_information information{};
    EXPECT_EQ(library::qel_get_dll_information(nullptr), 2);
    EXPECT_EQ(library::qel_get_dll_information(&information), 0);
    EXPECT_EQ(std::to_array(information.identification),
              (std::array<uint32_t, 12>{4, 0x45000001, 0x20210609, 20000, 11000, 9, 0x4298c706, 1, 24, 16, 15, 5}));
    EXPECT_EQ(information.input_channels, 1u);
    EXPECT_EQ(information.reference_channels, 0u);
    EXPECT_EQ(information.output_channels, 1u);
}

}  // namespace
}  // namespace qel::test
