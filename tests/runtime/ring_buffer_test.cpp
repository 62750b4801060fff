#include "runtime/ring_buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "runtime/bool_history_window.h"
#include "runtime/timed_ring_buffer.h"

#ifdef _WIN32
#include <psapi.h>
#endif

namespace qel {
namespace {

std::vector<float> ramp(size_t first, size_t count) {
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), static_cast<float>(first));
    return samples;
}

template <class Ring>
std::vector<float> take(Ring& ring, size_t count) {
    std::vector<float> samples(count);
    ring.read(samples);
    return samples;
}

// Moves both counters on without touching a sample.
void advance(ring_buffer<float>& ring, uint32_t count) {
    while (const uint32_t step = std::min(count, ring.capacity())) {
        ring.write_with(step, [](auto, size_t) {});
        ring.skip(step);
        count -= step;
    }
}

// A producer and a consumer pass a ramp through the ring in pieces whose lengths keep changing.
template <class Ring, class Write>
void expect_ramp_to_cross_threads(Ring& ring, size_t total, Write write) {
    std::jthread producer([&] {
        for (size_t sent = 0; sent < total; std::this_thread::yield()) {
            const size_t count = std::min({total - sent, 1 + sent % 701, size_t{ring.free_space()}});
            write(ramp(sent, count));
            sent += count;
        }
    });
    std::vector<float> received;
    for (; received.size() < total; std::this_thread::yield()) {
        const auto piece = take(ring, std::min<size_t>(ring.fill(), 1 + received.size() % 997));
        received.insert(received.end(), piece.begin(), piece.end());
    }
    EXPECT_TRUE(received == ramp(0, total));
}

TEST(ring_buffer, holds_the_next_power_of_two_above_what_was_asked_for) {
    EXPECT_EQ(ring_buffer<float>(ring_bits_for(17640)).capacity(), 32768u);
    EXPECT_EQ(ring_buffer<float>(ring_bits_for(1024)).capacity(), 2048u);
    EXPECT_EQ(ring_buffer<float>(ring_bits_for(0)).capacity(), 1u);
    EXPECT_EQ(ring_buffer<float>(32).capacity(), 1u);
}

TEST(ring_buffer, keeps_the_order_wherever_a_transfer_meets_the_end_of_the_storage) {
    for (uint32_t start = 0; start <= 8; ++start) {
        ring_buffer<float> ring(3);
        advance(ring, start);
        ring.write(ramp(0, 5));
        ring.write(ramp(5, 3));
        EXPECT_EQ(ring.free_space(), 0u);
        ring.skip(1);
        EXPECT_EQ(take(ring, 6), ramp(1, 6)) << start;
        ring.reset();
        EXPECT_EQ(ring.free_space(), 8u);
    }
}

TEST(ring_buffer, ignores_a_transfer_larger_than_itself) {
    ring_buffer<float> ring(7);
    ring.write(ramp(1, 3));
    std::vector<int16_t> block(ring_block_samples);
    ring.write(ramp(0, 129));
    ring.write_block(block);
    ring.read_block(block);
    EXPECT_EQ(take(ring, 129), std::vector<float>(129));
    EXPECT_EQ(take(ring, ring.fill()), ramp(1, 3));
}

TEST(ring_buffer, converts_a_block_that_crosses_the_end_of_the_storage) {
    ring_buffer<float> ring(9);
    std::vector<int16_t> sent(ring_block_samples), received(ring_block_samples);
    std::iota(sent.begin(), sent.end(), -100);
    advance(ring, 401);
    ring.write_block(sent, int16_to_float);
    ring.read_block(received, float_to_int16);
    EXPECT_EQ(received, sent);

    ring.write_block(sent);
    EXPECT_EQ(take(ring, 1)[0], -100.0f);
}

TEST(ring_buffer, loses_and_reorders_nothing_between_two_threads_while_its_counters_wrap) {
    constexpr uint32_t total = 400'000;
    ring_buffer<float> ring(14);
    advance(ring, -(total / 2));
    expect_ramp_to_cross_threads(ring, total, [&](const auto& piece) { ring.write(piece); });
}

#ifdef _WIN32
TEST(ring_buffer, leaves_its_storage_untouched_until_it_is_used) {
    const auto resident_bytes = [] {
        PROCESS_MEMORY_COUNTERS counters{};
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        return counters.WorkingSetSize;
    };
    const size_t before = resident_bytes();
    ASSERT_GT(before, 0u);
    timed_ring_buffer ring(24);
    ring.write(ramp(0, 16000), 1);
    EXPECT_LT(resident_bytes(), before + (1 << 20));
}
#endif

TEST(timed_ring_buffer, makes_room_by_dropping_whole_oldest_blocks) {
    timed_ring_buffer ring(11);
    for (size_t block = 0; block < 3; ++block) ring.write(ramp(480 * block, 480), 10 + block);
    ring.write(ramp(1440, 1000), 13);
    EXPECT_EQ(ring.oldest_time_stamp(), 11u);
    EXPECT_EQ(take(ring, ring.fill()), ramp(480, 1960));
    EXPECT_EQ(ring.oldest_time_stamp(), 0u);
}

TEST(timed_ring_buffer, drops_only_the_rest_of_a_block_that_was_partly_read) {
    timed_ring_buffer ring(9);
    for (size_t block = 0; block < 3; ++block) ring.write(ramp(160 * block, 160), 10 + block);
    std::vector<int16_t> block(ring_block_samples);
    EXPECT_TRUE(ring.read_block(block, float_to_int16_truncated));
    EXPECT_EQ(block.back(), 255);
    EXPECT_EQ(ring.oldest_time_stamp(), 11u);

    ring.write(ramp(480, 300), 13);
    EXPECT_EQ(ring.oldest_time_stamp(), 12u);
    EXPECT_EQ(take(ring, ring.fill()), ramp(320, 460));
}

TEST(timed_ring_buffer, refuses_what_it_cannot_give_or_hold_and_forgets_all_on_reset) {
    timed_ring_buffer ring(9);
    ring.write(ramp(0, 255), 7);
    ring.write(ramp(0, 513), 8);
    std::vector<float> samples(256);
    std::vector<int16_t> block(256);
    EXPECT_FALSE(ring.read(samples));
    EXPECT_FALSE(ring.read_block(block, float_to_int16));
    EXPECT_EQ(ring.fill(), 255u);

    ring.reset();
    ring.write(ramp(5, 512), 9);
    EXPECT_EQ(ring.oldest_time_stamp(), 9u);
    EXPECT_EQ(take(ring, 512), ramp(5, 512));
}

TEST(timed_ring_buffer, stays_full_of_the_newest_samples_through_more_writes_than_it_has_records) {
    timed_ring_buffer ring(13);
    constexpr size_t total = 40'000;
    for (size_t sent = 0; sent < total; sent += 2) {
        ring.write(ramp(sent, 2), sent);
        ASSERT_EQ(ring.fill(), std::min<size_t>(sent + 2, ring.capacity()));
    }
    EXPECT_EQ(take(ring, ring.capacity()), ramp(total - ring.capacity(), ring.capacity()));
}

TEST(timed_ring_buffer, loses_and_reorders_nothing_between_two_threads) {
    timed_ring_buffer ring(12);
    expect_ramp_to_cross_threads(ring, 200'000, [&](const auto& piece) { ring.write(piece, 1); });
}

TEST(bool_history_window, counts_only_its_last_entries) {
    bool_history_window window;
    window.assign(100, true);
    window.assign(63, false);
    EXPECT_EQ(window.count_true(), 0u);
    for (int i = 0; i < 70; ++i) window.push(true);
    for (int i = 0; i < 3; ++i) window.push(false);
    EXPECT_EQ(window.count_true(), 60u);
    window.reset();
    EXPECT_EQ(window.count_true(), 0u);
}

}  // namespace
}  // namespace qel
