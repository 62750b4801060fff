// What APOProcess costs beyond the algorithms that it runs, at 48 kHz in two channels.

#include <deque>

#include "bench/harness.h"
#include "builtin/ecns/ecns.h"
#include "builtin/eq_driver.h"
#include "builtin/gain_control/gain_control.h"
#include "call/signals.h"
#include "engine/hosted_effect.h"

namespace qel::bench {
namespace {

using namespace engine;

// The arrays of 480 samples below hold 10 ms of one channel at this rate, so a change of rate has
// to change them as well.
constexpr stream_format format{48000, 2};

// Calls the effect with none of the checks that the engine stand-in makes around a period.
contender calling(const hosted_effect& effect, const clip& speech) {
    // The clip becomes interleaved floats once, while the contender is built, so the conversion is
    // not timed. A period is output.size() values, 480 frames * 2 channels = 960, and so block 3
    // starts at input[2880].
    return {[real_time = effect.as<IAudioProcessingObjectRT>(), frames = format.frames_10ms(),
             input = test::on_every_channel(test::to_float(speech.samples()), format.channels),
             output = samples(format.frames_10ms() * format.channels)](size_t block) mutable {
        // Both records are made afresh for each call, because APOProcess writes the frame count
        // and the flags of its output connection. Without that, a period would start from what the
        // last one left there.
        APO_CONNECTION_PROPERTY_V2 source{
            {reinterpret_cast<UINT_PTR>(&input[block * output.size()]), frames, BUFFER_VALID, 0}, 0};
        APO_CONNECTION_PROPERTY_V2 sink{{reinterpret_cast<UINT_PTR>(output.data()), 0, BUFFER_INVALID, 0}, 0};
        APO_CONNECTION_PROPERTY *sources = &source.property, *sinks = &sink.property;
        real_time->APOProcess(1, &sources, 1, &sinks);
    }};
}

// The effect comes first and the bare algorithms second, so the ratio is the effect's time over
// theirs: a target of 1.5 lets everything around the algorithms add half of their cost. Both are
// timed in one call so that they take turns under the same conditions.
void compare(const char* name, double target, const hosted_effect& effect, const clip& speech,
             const contender& algorithms) {
    const std::vector<double> times = time_per_block_us(speech.blocks(), {calling(effect, speech), algorithms});
    report(name, times[0], times[1], target);
}

void measure_preprocess(const installation& library, const clip& speech) {
    endpoint device;
    device[store::defaults].set(
        {{a(9997), 1}, {b(42), bits(6.0f)}, {b(25), bits(0.9f)}, {b(6), 0, VT_LPWSTR, library / "custom"}});
    // The 3 and the 6 are also what filter1_type and dbGain1 are given below, as the 6.0f above is
    // for gc_digital_gain_dB. Change them together, or the two sides no longer do equal work.
    const std::string band = R"({"1000": {"def": 3}, "1001": {"def": 6}})";
    std::filesystem::create_directory(library / "custom");
    test::write_file(library / "custom/qelparam_eq.json", "{\"mic 1\": " + band + ", \"mic 2\": " + band + '}');
    const hosted_effect effect(library, effect_id::preprocess, device, {.format = format});

    // Each driver takes one channel, so the baseline needs a pair for each channel of the format.
    // The states must be separate too, since a filter carries its history from block to block.
    struct channel {
        test::eq_driver equaliser;
        test::media_driver gain_control{QEL_MEDIA_LIBRARY(qel_builtin_gc), format.sample_rate};
        std::array<int16_t, 480> equalised, output;
    } channels[format.channels];
    for (channel& each : channels) {
        each.equaliser.set("filter1_type", 3);
        each.equaliser.set("dbGain1", 6);
        each.gain_control.set("gc_digital_gain_dB", 6);
    }
    compare("pre-processing effect / its equalisers and gain controls", 1.5, effect, speech, {[&](size_t block) {
                for (channel& each : channels) {
                    each.equaliser.process(speech.block(block), each.equalised);
                    each.gain_control.process(each.equalised, each.output);
                }
            }});
}

void measure_suppressor_path(const installation& library, const clip& speech) {
    endpoint device;
    device[store::defaults].set({a(9991), 1});
    hosted_effect effect(library, effect_id::echo_cancelling, device, {.format = format});
    // This has to come before compare, as the contender made by calling has no prepare step and
    // its first block is already timed.
    effect.warm_up();

    // A deque builds each driver in place and does not move it when it grows, so the driver need
    // not be movable.
    std::deque<test::media_driver> suppressors;
    while (suppressors.size() < format.channels)
        suppressors.emplace_back(QEL_MEDIA_LIBRARY(qel_builtin_ecns), format.sample_rate);
    // One buffer serves both suppressors, since nothing reads the result.
    std::array<int16_t, 480> output;
    compare("echo-cancelling effect / its noise suppressors", 1.3, effect, speech, {[&](size_t block) {
                for (test::media_driver& suppressor : suppressors) suppressor.process(speech.block(block), output);
            }});
}

}  // namespace
}  // namespace qel::bench

int main() {
    using namespace qel::bench;
    const installation library;
    const clip speech = clip::noisy_speech(format.sample_rate);
    measure_preprocess(library, speech);
    measure_suppressor_path(library, speech);
}
