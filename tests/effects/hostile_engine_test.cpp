// An engine that does everything it may, and much that it should not, to all five effects at once. Each seed is one
// scenario, and is printed before it runs; QEL_SEED=<seed> replays it alone.

#include <cstdio>
#include <cstdlib>
#include <list>
#include <random>

#include "effects/effect_fixture.h"
#include "engine/loopback_device.h"

namespace qel::test {
namespace {

constexpr uint32_t seeds_per_test = 50, steps_per_scenario = 200;

// Repeated entries here and in the tables below are weights, since any() picks each position with
// equal chance: 16000 and 48000 each come up 3 times in 11.
constexpr uint32_t rates_hz[] = {8000, 16000, 16000, 16000, 22050, 44100, 48000, 48000, 48000, 96000, 192000};
// The order matters: initialize() takes two picks in three from the first three entries alone.
constexpr GUID modes[] = {AUDIO_SIGNALPROCESSINGMODE_DEFAULT,
                          AUDIO_SIGNALPROCESSINGMODE_COMMUNICATIONS,
                          AUDIO_SIGNALPROCESSINGMODE_SPEECH,
                          AUDIO_SIGNALPROCESSINGMODE_FAR_FIELD_SPEECH,
                          AUDIO_SIGNALPROCESSINGMODE_RAW,
                          AUDIO_SIGNALPROCESSINGMODE_MEDIA,
                          AUDIO_SIGNALPROCESSINGMODE_MOVIE,
                          AUDIO_SIGNALPROCESSINGMODE_NOTIFICATION,
                          store_context};
constexpr float odd_samples[] = {NAN, INFINITY, -INFINITY, 1e-42f, 1e30f, -1.5f, 0.0f};

// Whatever these hold, a tone stays audible.
constexpr PROPERTYKEY switch_keys[] = {a(1),    a(100),  a(300),  a(700),  a(900),  a(7000), a(9971), a(9974),
                                       a(9975), a(9976), a(9977), a(9980), a(9987), a(9988), a(9990), a(9991),
                                       a(9993), a(9994), a(9996), a(9997), a(9999), b(0),    b(1),    b(2),
                                       b(6),    b(7),    b(15),   b(21),   b(23),   b(30),   b(58),   b(59)};
// These can mute it, rightly.
constexpr PROPERTYKEY level_keys[] = {b(3),  b(4),  b(9),  b(10), b(12), b(19), b(24), b(25), b(26),
                                      b(29), b(31), b(37), b(42), b(43), b(44), b(45), b(46)};
constexpr PROPERTYKEY diagnostics_keys[] = {a(9972), a(9973), a(9998)};
// Value and type are drawn apart, so the bits of a float may well arrive as VT_UI4, or a huge
// integer as VT_BOOL.
constexpr uint32_t property_values[] = {0,
                                        1,
                                        1,
                                        1,
                                        2,
                                        3,
                                        50,
                                        101,
                                        0x0100,
                                        0x10000,
                                        0x30011,
                                        0x7FFFFFFF,
                                        0xFFFFFFFF,
                                        bits(NAN),
                                        bits(INFINITY),
                                        bits(-20.0f),
                                        bits(0.5f),
                                        bits(1e6f)};
constexpr VARTYPE property_types[] = {VT_UI4,   VT_UI4, VT_UI4, VT_UI4,  VT_UI4,
                                      VT_EMPTY, VT_I4,  VT_R4,  VT_BOOL, VT_LPWSTR};

// Broken syntax, nesting 5000 deep, valid JSON of the wrong shape, and numbers out of range: 1e39
// is beyond a float, 1e12 beyond a 32-bit integer.
const std::string file_contents[] = {
    "",
    "{",
    "[1, 2]",
    "\xFF\xFE{}",
    std::string(5000, '['),
    R"({"default": 3, "speech": {"ul_aec_nr": [1]}, "mic 1": "text"})",
    R"({"default": {"ul_aec_nr": {"122": {"def": "loud", "type": ["FLOAT"]}, "100": 7}}, "mic 1": {"1000": {"def": {}}}})",
    R"({"default": {"ul_aec_nr": {"122": {"def": 1e39, "type": "FLOAT"}, "100": {"def": 1e12, "type": "INT"}}}})",
    R"({"mic 1": {"1000": {"def": 3}, "1001": {"def": 6}, "1002": {"def": 1e9}, "1003": {"def": -1}}})",
};
constexpr const char* parameter_files[] = {"qelparam.json", "qelparam_eq.json", "qelparam_eq_s.json",
                                           "qelparam_eq_ns.json"};
constexpr const wchar_t* library_names[] = {L"VXAR3001.dll", L"VXAR3005.dll", L"VXAR3006.dll", L"VXAR3007.dll",
                                            L"VXMR3001.dll", L"VXDR3001.dll", L"VXSR3000.dll"};
// nullptr leaves the name without a library, one time in seven.
constexpr const wchar_t* library_kinds[] = {L"media_library.dll",
                                            L"media_library.dll",
                                            L"comp_library.dll",
                                            L"comp_library.dll",
                                            L"media_library_incomplete.dll",
                                            L"eq_library.dll",
                                            nullptr};

class scenario {
public:
    scenario(uint32_t seed, const installation& library) : random_(seed), library_(library) {
        if (one_in(5)) diagnostics_.emplace();
        install_libraries();
        write_parameter_files();
        set_properties();
    }

    ~scenario() {
        instances_.clear();
        library_.wait_until_unused();
        for (const stand_in& outside : stand_ins_) {
            EXPECT_EQ(outside->live_instances, 0);
            EXPECT_EQ(outside->overlapping_calls, 0);
        }
        stand_ins_.clear();
        for (const wchar_t* name : library_names) std::filesystem::remove(library_ / name);
    }

    // There is at least one instance, and steps replace effects but never remove an instance, so
    // the random index is always valid. The weights are gathered in table order because the
    // distribution returns a position in that table.
    void misbehave() {
        for (uint32_t count = 1 + below(3); count > 0; --count) create(instances_.emplace_back());
        std::vector<int> weights;
        for (const action& entry : actions) weights.push_back(entry.weight);
        std::discrete_distribution<size_t> choose(weights.begin(), weights.end());
        for (uint32_t step = 0; step < steps_per_scenario; ++step) {
            (this->*actions[choose(random_)].act)(*std::next(instances_.begin(), below(instances_.size())));
        }
    }

    // One at a time, so that none is fed by another's shared block.
    void expect_recovery() {
        // change_volume() may have left -INFINITY or NAN, with which the level that recovers()
        // asks for could not be expected.
        device_.set_volume(0);
        // A loop of its own: unlocking each effect just before its test would leave the later ones
        // locked while the first is tested.
        for (instance& each : instances_) each.effect->unlock();
        for (instance& each : instances_) {
            // A refused lock is no failure here, as the effect may never have been initialized or
            // may have been left with a format it does not take.
            if (FAILED(each.effect->lock(each.effect->format()))) continue;
            EXPECT_TRUE(recovers(*each.effect));
            each.effect->unlock();
        }
    }

private:
    // max_frames is the period size of the last lock that succeeded, or 10 ms in the effect's
    // initial format before that. It is never zero, and play_period() sizes its buffers by it.
    struct instance {
        std::optional<hosted_effect> effect;
        uint32_t max_frames = 0;
    };

    struct action {
        int weight;
        void (scenario::*act)(instance&);
    };

    // The limit must not be zero, as it is the divisor. Callers with a count that may be zero have
    // to check it first.
    uint32_t below(size_t limit) { return random_() % limit; }
    bool one_in(uint32_t chances) { return below(chances) == 0; }
    // For a braced list the result refers to a temporary array, so it has to be copied within the
    // same expression.
    template <class T, size_t count>
    const T& any(const T (&choices)[count]) {
        return choices[below(count)];
    }

    // One to three channels half of the time, otherwise one to eight.
    stream_format any_format() { return {any(rates_hz), 1 + below(one_in(2) ? 3 : 8)}; }

    // Level keys are drawn only if the scenario does not promise to keep the level, because
    // recovers() relies on that promise. Diagnostics keys need the folder to exist.
    property any_property() {
        const PROPERTYKEY key = diagnostics_ && one_in(5)    ? any(diagnostics_keys)
                                : !keeps_level_ && one_in(2) ? any(level_keys)
                                                             : any(switch_keys);
        return {key, any(property_values), any(property_types), L"Z:\\no\\such\\folder"};
    }

    // Noise, one time in four well beyond full scale; one buffer in eight is a single odd value
    // throughout, and one in three gets up to five odd samples. The test of count keeps below()
    // from dividing by zero.
    samples any_audio(size_t count) {
        samples audio = noise(one_in(4) ? 4.0f : 0.3f, count, random_());
        if (one_in(8)) std::ranges::fill(audio, any(odd_samples));
        for (uint32_t spoilt = count > 0 && one_in(3) ? 5 : 0; spoilt > 0; --spoilt)
            audio[below(count)] = any(odd_samples);
        return audio;
    }

    // Runs before any effect exists, so that each finds the libraries and their settings in place.
    // Most draws are plausible, such as one output channel three times in four; the rest include
    // no channels, a rate or frame length of zero, and 2-byte samples.
    void install_libraries() {
        for (const wchar_t* name : library_names) {
            const wchar_t* const kind = any(library_kinds);
            if (!kind) continue;
            library_control& control = *stand_ins_.emplace_back(kind, library_ / name);
            control.input_channels = 1 + below(one_in(5) ? 5 : 3);
            control.reference_channels = below(one_in(5) ? 4 : 3);
            control.output_channels = one_in(4) ? below(4) : 1;
            control.sample_rate = any({16000, 48000, 48000, 0});
            control.frame_length = any({768, 768, 256, 1, 0, 5000});
            control.sample_size = any({4, 4, 4, 4, 2});
            // The bool becomes a status of 1, one time in ten.
            control.alloc_status = one_in(10);
            control.process_status = one_in(10);
        }
    }

    // The folder is left over from earlier seeds, which create_directory accepts, and all four
    // files are rewritten each time. This comes before set_properties(), whose random draws
    // include b(6) and may point it elsewhere.
    void write_parameter_files() {
        std::filesystem::create_directory(library_ / "custom");
        device_[store::defaults].set({b(6), 0, VT_LPWSTR, (library_ / "custom").wstring()});
        for (const char* name : parameter_files) write_file(library_ / "custom" / name, any(file_contents));
    }

    // Mostly on top of settings under which everything runs, since chance alone would seldom get that far.
    void set_properties() {
        for (const store which : {store::defaults, store::user, store::volatiles}) {
            if (!one_in(8))
                device_[which].set({processing_on,
                                    {a(1), 50},
                                    {b(15), 1},
                                    {a(9991), 1},
                                    {a(9976), 1},
                                    {a(9987), any({1u, 0x30011u})}});
            if (diagnostics_) device_[which].set({dumps_on, timing_on});
            // Up to eleven random properties, set last so that they can override the settings
            // above.
            for (uint32_t count = below(12); count > 0; --count) device_[which].set(any_property());
        }
    }

    // Plays up to 100 stretches of half a second, 24000 frames each at 48 kHz, and succeeds at the
    // first good one. Good means that more than half as many samples came out as went in and that
    // their level is finite, which a leftover NaN would prevent. Only if the level keys were kept
    // out must the level also lie between -60 and 0 dB.
    bool recovers(hosted_effect& effect) const {
        const auto [rate_hz, channels] = effect.format();
        const samples input = on_every_channel(tone(1000, 0.25f, rate_hz, rate_hz / 2), channels);
        // Speech mode delivers all that it has queued, however old.
        for (int stretch = 0; stretch < 100; ++stretch) {
            const samples output = effect.run(input);
            const double level = level_db(output);
            if (output.size() > input.size() / 2 && std::isfinite(level) &&
                (!keeps_level_ || (level > -60 && level < 0)))
                return true;
        }
        return false;
    }

    // The actions.

    // Releases the effect that was there, with whatever it has pending.
    void create(instance& it) {
        // Half of the picks are fixed on echo cancelling, and the other half may land on it too.
        it.effect.emplace(library_, one_in(2) ? effect_id::echo_cancelling : any(effect_id::all), device_);
        it.max_frames = it.effect->format().frames_10ms();
        // One effect in ten stays uninitialized, and the later steps call it all the same.
        if (one_in(10)) return;
        initialize(it);
        const stream_format format = any_format();
        if (!one_in(10)) it.effect->negotiate(format);
        if (one_in(2)) add_reference(it);
        lock_as(it, one_in(10) ? any_format() : format);
    }

    // Also a step of its own, so it can hit an effect that is already initialized or even locked.
    void initialize(instance& it) {
        it.effect->initialize(any({record::v1, record::v2, record::v2, record::v3, record::v3, record::v3}),
                              modes[below(one_in(3) ? std::size(modes) : 3)]);
    }

    void negotiate(instance& it) { it.effect->negotiate(any_format()); }
    void unlock(instance& it) { it.effect->unlock(); }

    // One time in four the effect is not unlocked first, so a lock may meet a lock.
    void lock_again(instance& it) {
        if (!one_in(4)) it.effect->unlock();
        lock_as(it, one_in(4) ? any_format() : it.effect->format());
    }

    void lock_as(instance& it, stream_format format) {
        const uint32_t max_frames = one_in(2) ? format.frames_10ms() : 1 + below(one_in(10) ? 20000 : 2000);
        // A failed lock leaves max_frames as it was.
        if (SUCCEEDED(it.effect->lock(format, max_frames))) it.max_frames = max_frames;
    }

    void add_reference(instance& it) {
        const auto auxiliary = it.effect->as<IApoAuxiliaryInputConfiguration>();
        if (!auxiliary) return;
        // Without the removal, the same id may be added a second time.
        if (one_in(2)) auxiliary->RemoveAuxiliaryInput(hosted_effect::reference_id);
        it.effect->add_reference({48000, 1 + below(3)});
    }

    // A false claim always goes with a full buffer, so the extra frames lie past its end.
    // Otherwise half of the periods are full and the rest hold anything from zero to max_frames.
    void play_period(instance& it) {
        // Now and then more frames are said to be valid than the locked buffers hold.
        const uint32_t extra_frames = one_in(20) ? 1 + below(one_in(4) ? 0xFFFF0000 : 2 * it.max_frames) : 0;
        const uint32_t frames = extra_frames || one_in(2) ? it.max_frames : below(it.max_frames + 1);
        // below(4) gives 0 to 3, and 3 is none of the defined flags.
        const period_options options{.flags = one_in(8) ? static_cast<APO_BUFFER_FLAGS>(below(4)) : BUFFER_VALID,
                                     .in_place = one_in(20),
                                     .has_output = !one_in(20),
                                     .extra_frames = extra_frames,
                                     .plain_records = one_in(4)};
        const period_result result = it.effect->call(any_audio(frames * it.effect->format().channels), options);
        if (result.flags != BUFFER_VALID) return;
        // Compared with the frames really supplied, not with the claim. It has to be an ASSERT,
        // since the next check reads that many frames of output.
        ASSERT_LE(result.frames, frames);
        EXPECT_TRUE(std::ranges::none_of(result.output.first(result.frames * it.effect->format().channels),
                                         guarded_buffer::is_poison));
    }

    void play_reference(instance& it) {
        const size_t frames = one_in(20) ? below(30000) : below(1000);
        // The count is in samples, two per frame whatever the reference's channels, so with three
        // channels it need not make whole frames.
        if (it.effect->as<IApoAuxiliaryInputRT>()) deliver_reference(*it.effect, 2 * frames);
        play_loopback(frames);
    }

    // Now and then a delivery fills the buffer and claims to hold more: a frame, far more, or, flagged silent, nearly
    // 2^32 frames.
    void deliver_reference(hosted_effect& effect, size_t count) {
        delivery_options delivery{.plain_record = one_in(4)};
        if (one_in(20)) {
            const uint32_t frames = effect.reference_frames();
            const bool silent = one_in(3);
            delivery.flags = silent ? BUFFER_SILENT : BUFFER_VALID;
            // ~frames is 2^32 - 1 - frames, so the total claimed stays just below 2^32 and does
            // not wrap to a small number: with 480 frames, 480 + ~480 = 4294967295, less at most
            // 15.
            delivery.extra_frames = silent ? ~frames - below(16) : any({1u, 100'000u});
            count = size_t{frames} * effect.reference_channels();
        }
        effect.accept_reference(any_audio(count), delivery);
    }

    // Seldom, since it ends the capture of all the effects, a packet fills the client's buffer and claims more.
    void play_loopback(size_t frames) {
        const DWORD flags = one_in(10) ? AUDCLNT_BUFFERFLAGS_SILENT : 0;
        if (!one_in(100)) return speakers_->play(any_audio(frames * mix_.channels), flags);
        // The same arithmetic as in deliver_reference(): the silent claim comes close to 2^32
        // without wrapping.
        const uint32_t whole = speakers_->buffer_frames();
        speakers_->play(samples(size_t{whole} * mix_.channels), flags,
                        flags ? ~whole - below(16) : any({1u, 100'000u}));
    }

    // A period in which the loopback client never runs dry.
    void never_run_dry(instance& it) {
        speakers_->dry = any({running_dry::zeros_without_end, running_dry::empty_buffers});
        play_period(it);
        // Must be put back, as the source is shared by all effects and later steps. A failed
        // ASSERT in play_period() returns only from there, so this line still runs.
        speakers_->dry = running_dry::none_left;
    }

    void settle(instance& it) { it.effect->settle(); }
    // The negated unsigned value wraps modulo 2^64, so adding it moves a 64-bit time backwards.
    void lose_time(instance& it) { it.effect->lose_time(one_in(2) ? below(10'000'000) : -uint64_t{below(10'000'000)}); }
    void change_volume(instance&) { device_.set_volume(any({0.0f, -30.0f, 20.0f, -INFINITY, NAN}), one_in(3)); }
    void switch_effects(instance&) { device_.disable_effects(one_in(3)); }

    // Draws from any_property() as the setup does, so the promise about the level also holds for
    // changes made midway.
    void change_property(instance&) {
        device_.change(any({store::defaults, store::user, store::volatiles}), any_property());
        shift_system_clock(1'000'000);
    }

    // The weights add up to 189, so about 106 of the 200 steps play a period, while an action of
    // weight 1 comes up about once per scenario.
    static constexpr action actions[] = {
        {100, &scenario::play_period},    {30, &scenario::play_reference}, {30, &scenario::settle},
        {12, &scenario::change_property}, {4, &scenario::change_volume},   {2, &scenario::lose_time},
        {2, &scenario::lock_again},       {2, &scenario::create},          {2, &scenario::never_run_dry},
        {1, &scenario::switch_effects},   {1, &scenario::initialize},      {1, &scenario::negotiate},
        {1, &scenario::unlock},           {1, &scenario::add_reference},
    };

    // Must stay ahead of keeps_level_ and mix_, whose initializers draw from it, as mix_ must stay
    // ahead of speakers_. Reordering these members also changes what each seed plays.
    std::mt19937 random_;
    const installation& library_;
    // Decided once per scenario: if true, level keys are never drawn and recovers() can insist on
    // an audible tone.
    const bool keeps_level_ = one_in(2);
    const stream_format mix_ = any_format();
    std::optional<diagnostics_folder> diagnostics_;
    std::deque<stand_in> stand_ins_;
    const loopback_device speakers_{mix_};
    endpoint device_;
    // A list, so that adding an instance never moves the others.
    std::list<instance> instances_;
};

void play_scenario(uint32_t seed, installation& library) {
    std::fprintf(stderr, "seed %u\n", seed);
    SCOPED_TRACE("replay with QEL_SEED=" + std::to_string(seed));
    {
        scenario hostile(seed, library);
        hostile.misbehave();
        // Without recovery, the effects are released with their commands still pending.
        if (seed % 4 != 0) hostile.expect_recovery();
    }
    // The scenario's block has ended, so its effects are released. Counting after the unload
    // leaves out what the library holds only while it is loaded; the next seed needs it loaded
    // again.
    library.unload();
    EXPECT_EQ(live_allocations(), 0u);
    EXPECT_EQ(module_lock_count, 0) << "references to the engine's objects are left";
    library.load();
}

using hostile_engine = testing::TestWithParam<uint32_t>;

TEST_P(hostile_engine, cannot_make_an_effect_crash_hang_leak_or_stay_broken) {
    installation library;
    if (const char* const seed = std::getenv("QEL_SEED")) {
        // Only the first of the eight tests replays the seed, so it runs once; the others return
        // at once.
        if (GetParam() == 0) play_scenario(std::atoi(seed), library);
        return;
    }
    const uint32_t first_seed = GetParam() * seeds_per_test;
    play_scenario(first_seed, library);
    // Counted after one scenario, so that handles opened once and kept are not taken for leaks. Up
    // to nine more are tolerated, but a leak of one per scenario would add 49 and fail.
    const size_t handles = open_handles();
    // Stops at the first failure, so the last seed printed is the one to replay.
    for (uint32_t i = 1; i < seeds_per_test && !HasFailure(); ++i) play_scenario(first_seed + i, library);
    EXPECT_LT(open_handles(), handles + 10);
}

// Parameters 0 to 7 cover seeds 0 to 399, with 150 to 199 for parameter 3. A higher upper bound
// adds seeds without changing the existing ones.
INSTANTIATE_TEST_SUITE_P(, hostile_engine, testing::Range(0u, 8u));

}  // namespace
}  // namespace qel::test
