// What the engine asks of the echo-cancelling effect besides audio, and what it does to it from other threads.

#include <thread>

#include "effects/echo_cancelling/aecnr_fixture.h"
#include "engine/loopback_device.h"

namespace qel::test {
namespace {

using aecnr_configuration = aecnr_fixture;

ULONG references_to(IUnknown& object) {
    object.AddRef();
    return object.Release();
}

// Describes itself with any count of channels, even one that a wave format's 16 bits cannot hold.
struct described_media_type : float_media_type {
    explicit described_media_type(stream_format format) : float_media_type(format), channels(format.channels) {}

    HRESULT GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) override {
        float_media_type::GetUncompressedAudioFormat(format);
        format->dwSamplesPerFrame = channels;
        return S_OK;
    }

    const uint32_t channels;
};

// Tells its callback once more as its last reference goes, as an endpoint may.
struct parting_volume_control : volume_control {
    explicit parting_volume_control(bool& gone) : gone(gone) {}
    ~parting_volume_control() {
        AUDIO_VOLUME_NOTIFICATION_DATA data{};
        if (const auto listener = callback()) listener->OnNotify(&data);
        gone = true;
    }

    bool& gone;
};

TEST_F(aecnr_configuration, speech_mode_insists_on_16_khz_only_under_the_newest_record) {
    hosted_effect effect(library, effect_id::echo_cancelling, device);
    effect.initialize(record::v3, speech_mode);
    const auto wide = make_com<float_media_type>(stream_format{48000, 4});
    ComPtr<IAudioMediaType> answer;
    EXPECT_EQ(effect.as<IAudioProcessingObject>()->IsInputFormatSupported(wide.Get(), wide.Get(), &answer),
              APOERR_FORMAT_NOT_SUPPORTED);
    // The proposal keeps the channels asked for, within the engine's limits.
    for (const auto& [asked, proposed] : {std::pair{4u, 4u}, {0u, 1u}, {70000u, 4096u}}) {
        const auto requested = make_com<described_media_type>(stream_format{48000, asked});
        ASSERT_EQ(effect.as<IAudioProcessingObject>()->IsOutputFormatSupported(nullptr, requested.Get(), &answer),
                  S_FALSE);
        EXPECT_EQ(format_of(*answer->GetAudioFormat()), (stream_format{16000, proposed})) << asked;
    }

    hosted_effect older(library, effect_id::echo_cancelling, device);
    older.initialize(record::v2, speech_mode);
    EXPECT_EQ(older.negotiate({48000, 4}), S_OK);
    EXPECT_EQ(older.add_reference({48000, 2}), APOERR_NUM_CONNECTIONS_INVALID);
}

TEST_F(aecnr_configuration, the_reference_is_asked_for_at_48_khz_in_one_or_two_channels) {
    tune({{a(9971), 1}});
    const hosted_effect effect = start();
    const std::pair<stream_format, stream_format> asked_and_answered[] = {
        {{48000, 2}, {48000, 2}}, {{44100, 2}, {48000, 2}}, {{48000, 6}, {48000, 1}}, {{48000, 0}, {48000, 1}}};
    for (const auto& [asked, answered] : asked_and_answered) {
        ComPtr<IAudioMediaType> answer;
        EXPECT_EQ(effect.as<IApoAuxiliaryInputConfiguration>()->IsInputFormatSupported(
                      make_com<float_media_type>(asked).Get(), &answer),
                  asked == answered ? S_OK : S_FALSE);
        EXPECT_EQ(format_of(*answer->GetAudioFormat()), answered);
    }
    APO_REFERENCE_STREAM_PROPERTIES wanted{};
    effect.as<IApoAcousticEchoCancellation2>()->GetDesiredReferenceStreamProperties(&wanted);
    EXPECT_EQ(wanted, APO_REFERENCE_STREAM_PROPERTIES_POST_VOLUME_LOOPBACK);
}

TEST_F(aecnr_configuration, there_is_one_auxiliary_input_and_a_failed_call_changes_nothing) {
    tune({all_log_levels});
    hosted_effect effect(library, effect_id::echo_cancelling, device);
    const auto auxiliary = effect.as<IApoAuxiliaryInputConfiguration>();
    EXPECT_EQ(effect.add_reference({48000, 2}), APOERR_NOT_INITIALIZED);
    effect.initialize();
    EXPECT_EQ(effect.add_reference({44100, 2}), APOERR_FORMAT_NOT_SUPPORTED);
    EXPECT_EQ(effect.add_reference({48000, 0}), APOERR_FORMAT_NOT_SUPPORTED);
    const auto stereo = make_com<float_media_type>(stream_format{48000, 2});
    APO_CONNECTION_DESCRIPTOR connection{{}, 0, 480, stereo.Get(), 0};
    EXPECT_EQ(auxiliary->AddAuxiliaryInput(1, 88, nullptr, &connection), E_INVALIDARG);
    EXPECT_EQ(effect.add_reference({48000, 2}, 1), S_OK);
    EXPECT_TRUE(logged("[qel][info] AddAuxiliaryInput"));
    EXPECT_TRUE(logged("[qel][info] AEC ref data from pre-volume"));
    EXPECT_EQ(effect.add_reference({48000, 2}, 2), APOERR_NUM_CONNECTIONS_INVALID);
    EXPECT_EQ(auxiliary->RemoveAuxiliaryInput(2), APOERR_INVALID_INPUTID);
    EXPECT_EQ(auxiliary->RemoveAuxiliaryInput(1), S_OK);
    EXPECT_EQ(auxiliary->AddAuxiliaryInput(2, 0, nullptr, &connection), S_OK);
    effect.lock({48000, 2});
    EXPECT_EQ(auxiliary->RemoveAuxiliaryInput(2), APOERR_APO_LOCKED);
}

TEST_F(aecnr_configuration, the_volume_callback_is_followed_and_may_outlive_the_effect) {
    library_control& canceller = add_media_library(L"VXAR3001.dll");
    const loopback_device speakers({48000, 2});
    switch_on();
    tune({{a(9994), 1}});
    const ULONG engine_references = references_to(*device.volume.Get());
    ComPtr<IAudioEndpointVolumeCallback> callback;
    {
        hosted_effect effect = start({.init = record::v2});
        run_in(effect);
        device.set_volume(-12);
        run_in(effect);
        EXPECT_EQ(canceller.parameters.get("gc_digital_gain_dB"), -12);
        callback = device.volume->callback();
    }
    EXPECT_FALSE(device.volume->callback());
    // What the callback reaches lives as long as the callback, and keeps the volume control until then.
    EXPECT_GT(references_to(*device.volume.Get()), engine_references) << "the callback kept nothing alive";
    const int reads = device.volume->level_reads;
    AUDIO_VOLUME_NOTIFICATION_DATA data{};
    EXPECT_EQ(callback->OnNotify(&data), S_OK);
    EXPECT_EQ(callback->OnNotify(nullptr), E_INVALIDARG);
    EXPECT_EQ(device.volume->level_reads, reads) << "without its effect, the callback reads nothing";
    callback = nullptr;
    EXPECT_EQ(references_to(*device.volume.Get()), engine_references);
}

TEST_F(aecnr_configuration, an_endpoint_that_keeps_the_volume_callback_is_let_go_with_the_effect) {
    add_media_library(L"VXAR3001.dll");
    const loopback_device speakers({48000, 2});
    switch_on();
    tune({{a(9994), 1}});
    const ULONG engine_references = references_to(*device.volume.Get());
    device.volume->keeps_callbacks = true;
    {
        hosted_effect effect = start({.init = record::v2});
        run_in(effect);
    }
    ASSERT_TRUE(device.volume->callback());
    EXPECT_EQ(references_to(*device.volume.Get()), engine_references) << "the callback and the control keep each other";
}

TEST_F(aecnr_configuration, a_callback_that_the_endpoint_keeps_past_a_second_initialisation_reaches_nothing) {
    library_control& canceller = add_media_library(L"VXAR3001.dll");
    const loopback_device speakers({48000, 2});
    switch_on();
    tune({suppressor_on, {a(9994), 1}});
    const ULONG engine_references = references_to(*device.volume.Get());
    {
        hosted_effect effect(library, effect_id::echo_cancelling, device);
        effect.initialize(record::v2);
        // The endpoint will not let the first callback go, this once, and the device hands back the same control.
        device.volume->keeps_callbacks = true;
        effect.initialize(record::v2);
        device.volume->keeps_callbacks = false;
        const auto callbacks = device.volume->callbacks();
        ASSERT_EQ(callbacks.size(), 2u);
        // A change of which only the stranded callback is told.
        device.volume->set_level(-12);
        AUDIO_VOLUME_NOTIFICATION_DATA muted{};
        muted.bMuted = TRUE;
        EXPECT_EQ(callbacks.front()->OnNotify(&muted), S_OK);

        effect.negotiate({48000, 2});
        effect.lock({48000, 2});
        testing::internal::CaptureStdout();
        run_in(effect);
        const std::string suppressor_lines = testing::internal::GetCapturedStdout();
        EXPECT_NE(suppressor_lines.find("SET ltnr_mute_flag = 0.000000"), std::string::npos);
        EXPECT_EQ(suppressor_lines.find("SET ltnr_mute_flag = 1.000000"), std::string::npos);
        EXPECT_NE(canceller.parameters.get("gc_digital_gain_dB"), -12);
        // The callback of the second initialisation is followed.
        device.set_volume(-6);
        run_in(effect);
        EXPECT_EQ(canceller.parameters.get("gc_digital_gain_dB"), -6);
    }
    EXPECT_EQ(references_to(*device.volume.Get()), engine_references) << "a callback and the control keep each other";
}

TEST_F(aecnr_configuration, a_volume_control_that_tells_its_callback_as_it_goes_does_not_hold_up_the_release) {
    bool gone = false;
    auto control = make_com<parting_volume_control>(gone);
    control->keeps_callbacks = true;
    device.audio_device->parts = {device.stores.Get(), control.Get()};
    {
        const hosted_effect effect = start({.init = record::v2});
        // From here on the effect holds the last reference.
        device.audio_device->parts.pop_back();
        control = nullptr;
    }
    EXPECT_TRUE(gone);
}

TEST_F(aecnr_configuration, survives_changes_from_other_threads_and_release_at_any_moment) {
    const diagnostics_folder folder;
    const library_control* const libraries[] = {&add_media_library(L"VXAR3001.dll"), &add_comp_library(L"VXAR3005.dll"),
                                                &add_comp_library(L"VXMR3005.dll"), &add_comp_library(L"VXSR3000.dll")};
    const loopback_device speakers({48000, 2});
    switch_on(0x10001);
    tune({suppressor_on, {a(9994), 1}, {a(9980), 0x10000}, {b(58), 2}});
    const auto meddle = [this](std::stop_token stop) {
        for (uint32_t n = 0; !stop.stop_requested(); ++n) {
            const property changes[] = {{a(1), n % 101},         {a(7000), 1 + n / 64 % 2}, {a(9991), n % 3},
                                        {a(9972), n % 499 == 0}, {a(700), n / 96 % 2},      {b(59), n / 160 % 3}};
            device.change(store::defaults, changes[n % std::size(changes)]);
            device.set_volume(-float(n % 30), n % 7 == 0);
            shift_system_clock(100'000);
        }
    };
    {
        const std::jthread other_thread(meddle);
        const samples period = noise(0.5f, 960);
        for (int lifetime = 0; lifetime < 60; ++lifetime) {
            hosted_effect effect = start({.init = lifetime % 2 ? record::v2 : record::v3});
            for (int n = 0; n < lifetime; ++n) n % 4 == 2 ? void(effect.process(period)) : void(effect.call(period));
        }
    }
    library.unload();
    EXPECT_EQ(live_allocations(), 0u);
    for (const library_control* control : libraries) {
        EXPECT_GT(control->allocs, 0);
        EXPECT_EQ(control->live_instances, 0);
        EXPECT_EQ(control->overlapping_calls, 0);
    }
}

}  // namespace
}  // namespace qel::test
