// An hour of a call through the capture chain, as fast as it will go, with the settings changing every few seconds.
// Fails unless memory, handles and delay are at the end what they were after the first minute. Reports on standard
// error.

#include <chrono>
#include <cstdio>

#include "call/capture_chain.h"
#include "call/signals.h"

namespace qel::bench {
namespace {

using namespace engine;
using namespace test;

constexpr stream_format format{48000, 2};
constexpr size_t second = format.sample_rate, period = second / 100;

struct condition {
    size_t allocations, handles, resident_bytes, delay_frames;

    void print(const char* when) const {
        std::fprintf(stderr, "  %-22s %zu heap blocks, %zu handles, %.1f MB resident, delay %.1f ms\n", when,
                     allocations, handles, resident_bytes / 1e6, 1000.0 * delay_frames / second);
    }
};

class long_call {
public:
    long_call() {
        install_echo_canceller(library_);
        device_[store::defaults].set({{a(9997), 1}, {a(9994), 1}});
        chain_.emplace(library_, device_, format);
    }

    // Five stretches of ten seconds, each under other settings, and a sixth that measures the delay.
    condition play_minute() {
        for (int stretch = 0; stretch < 5; ++stretch, ++changes_) {
            switch_main_library(device_, changes_ % 3 != 0);
            device_.change(store::user, {a(1), 1 + changes_ % 100});
            device_.change(store::defaults, {a(9991), changes_ % 2});
            device_.set_volume(-static_cast<float>(changes_ % 20), changes_ % 7 == 0);
            play(with_echo_, far_end_);
        }
        switch_main_library(device_, true);
        device_.set_volume(0);
        const samples output = play(near_end_, silence_);
        const size_t delay =
            lag_of(std::span(output).last(2 * second), std::span(near_end_).last(2 * second), second / 5);
        return {live_allocations(), open_handles(), resident_bytes(), delay};
    }

private:
    samples play(const samples& heard, const samples& played) {
        samples output;
        output.reserve(heard.size());
        for (size_t at = 0; at < heard.size(); at += period) {
            const samples microphones = on_every_channel({&heard[at], &heard[at] + period}, format.channels);
            const samples valid = chain_->process(microphones, std::span(played).subspan(at, period));
            std::ranges::copy(channel_of(valid, format.channels, 0), std::back_inserter(output));
        }
        return output;
    }

    const samples far_end_ = far_end_speech(second), near_end_ = near_end_speech(second),
                  silence_ = samples(10 * second);
    const samples with_echo_ = mixed(through_room(far_end_, second), near_end_);
    installation library_;
    endpoint device_;
    std::optional<capture_chain> chain_;
    uint32_t changes_ = 0;
};

}  // namespace
}  // namespace qel::bench

int main() {
    using namespace qel::bench;
    // The first touch of a page of the rings, or of the test's own heap, may come later than the first minute.
    constexpr size_t resident_slack_bytes = 1 << 20;
    const auto start = std::chrono::steady_clock::now();
    long_call call;
    const condition first = call.play_minute();
    condition last = first;
    for (int minute = 1; minute < 60; ++minute) last = call.play_minute();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    std::fprintf(stderr, "An hour through the capture chain took %.0f s.\n", elapsed.count());
    first.print("after the first minute:");
    last.print("at the end:");
    const bool steady = last.allocations == first.allocations && last.handles == first.handles &&
                        last.delay_frames == first.delay_frames &&
                        last.resident_bytes < first.resident_bytes + resident_slack_bytes;
    return steady && elapsed < std::chrono::hours(1) ? 0 : 1;
}
