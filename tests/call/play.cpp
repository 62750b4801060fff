// The program behind scripts/run: the engine stand-in, playing files of bare floats in the current folder.
//
// usage: play DIST call                     makes a call, writes it before and after, and reports on standard error
//        play DIST suppress RATE CHANNELS   turns in.f32 into out.f32

#include <chrono>
#include <cstdio>
#include <string>

#include "call/capture_chain.h"
#include "call/signals.h"
#include "platform/end_process.h"

namespace qel::test {
namespace {

using namespace engine;

constexpr stream_format call_format{48000, 2};
constexpr size_t second = call_format.sample_rate;

const property processing_on{a(9997), 1}, suppressor_on{a(9991), 1};

struct played_call {
    samples output;       // The first channel.
    double period_share;  // The mean time that a period took, the worker's included, over its duration.
};

played_call play(const installation& library, endpoint& device, const std::string& name, const samples& heard,
                 const samples& far_end) {
    capture_chain chain(library, device, call_format);
    const samples microphones = on_every_channel(heard, call_format.channels);
    const size_t frames = call_format.frames_10ms();
    samples output;
    output.reserve(microphones.size());
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at + frames <= heard.size(); at += frames) {
        const auto period = std::span(microphones).subspan(at * call_format.channels, frames * call_format.channels);
        std::ranges::copy(chain.process(period, std::span(far_end).subspan(at, frames)), std::back_inserter(output));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    write_samples(name + "_before.f32", microphones);
    write_samples(name + "_after.f32", output);
    return {channel_of(output, call_format.channels, 0), elapsed.count() * second / heard.size()};
}

// What is judged in a call: where only the disturbance is heard, and where the near end talks.
struct stretch {
    size_t from_s, to_s;

    std::span<const float> of(const samples& signal) const {
        return std::span(signal).subspan(from_s * second, (to_s - from_s) * second);
    }
};

void report(const char* title, const char* disturbance, const samples& heard, const played_call& call, stretch alone,
            stretch talk) {
    // The output is late by the frames that are still queued, and by what its filters add.
    const size_t delay = heard.size() - call.output.size() + lag_of(talk.of(call.output), talk.of(heard), second / 20);
    std::fprintf(
        stderr, "%-26s %-5s removed %4.1f dB, speech changed %+4.1f dB, delay %4.1f ms, %3.1f %% of each period used\n",
        title, disturbance, level_db(alone.of(heard)) - level_db(alone.of(call.output)),
        level_db(talk.of(call.output)) - level_db(talk.of(heard)), 1000.0 * delay / second, 100 * call.period_share);
}

samples after_silence(size_t seconds, samples signal) {
    signal.insert(signal.begin(), seconds * second, 0.0f);
    return signal;
}

void play_noisy_call(const installation& library) {
    endpoint device;
    device[store::defaults].set({processing_on, suppressor_on});
    const samples heard = mixed(noise(0.02f, 15 * second), after_silence(1, near_end_speech(second)));
    const played_call call = play(library, device, "noise", heard, samples(heard.size()));
    report("Built-in noise suppressor:", "noise", heard, call, {12, 15}, {2, 10});
}

void play_echoing_call(const installation& library) {
    endpoint device;
    device[store::defaults].set(processing_on);
    install_echo_canceller(library);
    switch_main_library(device, true);
    const samples far_end = mixed(samples(20 * second), far_end_speech(second));
    const samples heard = mixed(through_room(far_end, second), after_silence(10, near_end_speech(second)));
    report("Stand-in echo canceller:", "echo", heard, play(library, device, "echo", heard, far_end), {5, 10}, {11, 19});
}

void suppress_noise(const installation& library, stream_format format) {
    endpoint device;
    device[store::defaults].set(suppressor_on);
    hosted_effect effect(library, effect_id::echo_cancelling, device, {.format = format});
    effect.warm_up(1);
    samples signal = read_samples("in.f32");
    const size_t length = signal.size();
    // The suppressor takes whole blocks only.
    signal.resize(length + format.frames_10ms() * format.channels);
    write_samples("out.f32", std::span<const float>(effect.run(signal)).first(length));
}

void run(const std::vector<std::string>& arguments) {
    const installation library(std::filesystem::absolute(arguments.at(0)));
    if (arguments.at(1) == "call") {
        play_noisy_call(library);
        play_echoing_call(library);
    } else {
        const auto number = [&](size_t index) -> uint32_t { return std::stoul(arguments.at(index)); };
        suppress_noise(library, {number(2), number(3)});
    }
}

}  // namespace
}  // namespace qel::test

int main(int count, char** arguments) try {
    qel::test::run({arguments + 1, arguments + count});
    qel::test::end_process(0);
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    qel::test::end_process(1);
}
