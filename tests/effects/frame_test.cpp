// What all five effects do alike, and the stream effect, which does nothing else.

#include "effects/effect_fixture.h"

namespace qel::test {
namespace {

using effect_frame = effect_fixture;

// The stream effect is left out. Two tests below index their tables of expectations by position in
// this array, so reordering it means reordering them too.
constexpr CLSID mode_effects[] = {effect_id::capture_16k, effect_id::echo_cancelling, effect_id::downlink,
                                  effect_id::preprocess};

// Differs from the float type it derives from only in claiming the PCM subtype, so a refusal can
// be put down to the sample type and not to the rate or the channels.
struct pcm_media_type : float_media_type {
    using float_media_type::float_media_type;

    HRESULT GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) override {
        float_media_type::GetUncompressedAudioFormat(format);
        format->guidFormatType = "00000001-0000-0010-8000-00AA00389B71"_guid;
        return S_OK;
    }
};

std::vector<GUID> effects_of(const hosted_effect& effect) {
    GUID* ids = nullptr;
    UINT count = 0;
    require(effect.as<IAudioSystemEffects2>()->GetEffectsList(&ids, &count, nullptr), "GetEffectsList");
    // The caller owns the list that GetEffectsList allocates. The owner frees it after the ids
    // have been copied into the result, and a count of zero gives an empty vector.
    const unique_task_memory<GUID> owner(ids);
    return {ids, ids + count};
}

// Whether the lines hold `expected` in this order, with others perhaps between them.
testing::AssertionResult in_order(const lines& written, const lines& expected) {
    // The search resumes behind the previous match. With a, b, c written, expecting a, c succeeds
    // and c, a fails, and a line expected twice must have been written twice.
    auto next = written.begin();
    for (const std::string& line : expected) {
        next = std::ranges::find(next, written.end(), line);
        if (next++ == written.end()) return testing::AssertionFailure() << "not logged in its place: " << line;
    }
    return testing::AssertionSuccess();
}

TEST_F(effect_frame, untuned_effects_return_their_input_bit_for_bit) {
    samples input = noise(2.0f, 9600);
    // A signalling NaN: its exponent bits are all set and its top mantissa bit is clear.
    // Arithmetic on it would set that bit, so even a multiplication by one would show.
    input[5] = std::bit_cast<float>(0x7FA00001);
    // Adding 0.0 to this would turn it into +0.0, which the comparison of bits notices.
    input[6] = -0.0f;
    for (const CLSID& clsid : effect_id::all) {
        // The oldest record is not among these because the echo canceller refuses it.
        for (const record init : {record::v2, record::v3}) {
            hosted_effect effect(library, clsid, device, {.init = init});
            EXPECT_TRUE(same_samples(effect.run(input), input));
        }
    }
}

TEST_F(effect_frame, bad_records_leave_the_effect_uninitialised) {
    BYTE zeros[88]{};
    for (const CLSID& clsid : effect_id::all) {
        hosted_effect effect(library, clsid, device);
        const auto object = effect.as<IAudioProcessingObject>();
        // Here the size alone could pass, so this tries the null pointer; the next line tries
        // sizes with a real buffer.
        EXPECT_EQ(object->Initialize(80, nullptr), E_INVALIDARG);
        for (const UINT32 size : {0, 64, 80}) EXPECT_EQ(object->Initialize(size, zeros), E_INVALIDARG);
        UINT32 channels;
        // After the refusals the object must still count as uninitialised. This has to be asked
        // before the last call below, which does initialise the stream effect.
        EXPECT_EQ(object->GetInputChannelCount(&channels), APOERR_NOT_INITIALIZED);
        EXPECT_EQ(effect.lock({48000, 2}), APOERR_NOT_INITIALIZED);
        // At 88 bytes the zeroed record is long enough to be read. The stream effect accepts its
        // empty contents, and the other four do not.
        EXPECT_EQ(object->Initialize(88, zeros), clsid == effect_id::stream ? S_OK : E_INVALIDARG);
    }
}

TEST_F(effect_frame, null_out_pointers_are_refused_and_the_latency_is_none) {
    const auto stereo = make_com<float_media_type>(stream_format{48000, 2});
    for (const CLSID& clsid : effect_id::all) {
        const hosted_effect effect(library, clsid, device);
        const auto object = effect.as<IAudioProcessingObject>();
        // Starts at something other than zero, so that the check fails if GetLatency returns S_OK
        // without writing.
        HNSTIME latency = 1;
        ComPtr<IAudioMediaType> answer;
        UINT count;
        EXPECT_EQ(object->GetLatency(nullptr), E_POINTER);
        EXPECT_TRUE(object->GetLatency(&latency) == S_OK && latency == 0);
        EXPECT_EQ(object->Reset(), S_OK);
        EXPECT_EQ(object->GetRegistrationProperties(nullptr), E_POINTER);
        // The effect was never initialised, yet the null pointer decides the answer: with a valid
        // pointer the same call gives APOERR_NOT_INITIALIZED.
        EXPECT_EQ(object->GetInputChannelCount(nullptr), E_POINTER);
        // The requested format is missing in this call, and the place for the answer in the next.
        EXPECT_EQ(object->IsOutputFormatSupported(stereo.Get(), nullptr, &answer), E_POINTER);
        EXPECT_EQ(object->IsOutputFormatSupported(stereo.Get(), stereo.Get(), nullptr), E_POINTER);
        EXPECT_EQ(effect.as<IAudioSystemEffects3>()->GetControllableSystemEffectsList(nullptr, &count, nullptr),
                  E_POINTER);
    }
}

TEST_F(effect_frame, classes_differ_in_the_records_modes_and_devices_they_take) {
    for (const CLSID& clsid : effect_id::all) {
        const bool cancels_echo = clsid == effect_id::echo_cancelling;
        const bool maps_modes = clsid == effect_id::capture_16k || clsid == effect_id::preprocess;
        // A new effect for every attempt, so that no result depends on an earlier initialisation.
        const auto fresh = [&](endpoint& on) { return hosted_effect(library, clsid, on); };
        EXPECT_EQ(fresh(device).initialize(record::v1), cancels_echo ? E_INVALIDARG : S_OK);
        // Capture_16k and preprocess refuse the notification mode, while the other three take it.
        EXPECT_EQ(fresh(device).initialize(record::v3, AUDIO_SIGNALPROCESSINGMODE_NOTIFICATION),
                  maps_modes ? E_INVALIDARG : S_OK);
        endpoint without_devices;
        without_devices.collection->devices.clear();
        // Of the five, only the echo canceller cannot do without a device.
        EXPECT_EQ(fresh(without_devices).initialize(), cancels_echo ? E_INVALIDARG : S_OK);
        // A collection that counts a device, and hands out none, has none either.
        endpoint with_a_null_device;
        with_a_null_device.collection->hands_out_none = true;
        for (const record init : {record::v2, record::v3})
            EXPECT_EQ(fresh(with_a_null_device).initialize(init), cancels_echo ? E_INVALIDARG : S_OK);
    }
}

TEST_F(effect_frame, the_oldest_record_brings_neither_settings_nor_a_device) {
    // The setting is there to be found: had the oldest record led an effect to it, the mask would
    // be raised and the last check below would count a line.
    tune({all_log_levels});
    for (const CLSID& clsid : mode_effects) {
        if (clsid == effect_id::echo_cancelling) continue;
        hosted_effect effect(library, clsid, device);
        ASSERT_EQ(effect.initialize(record::v1), S_OK);
        APO_NOTIFICATION_DESCRIPTOR* descriptors = nullptr;
        DWORD count = 0;
        const auto listener = effect.as<IAudioProcessingObjectNotifications>();
        // With no device to name there is nothing to listen to, so the call fails and must leave
        // both results empty.
        EXPECT_EQ(listener->GetApoNotificationRegistrationInfo(&descriptors, &count), E_FAIL);
        EXPECT_TRUE(descriptors == nullptr && count == 0);
    }
    // The log mask is still the one the library starts with.
    effects_of(hosted_effect(library, effect_id::downlink, device));
    EXPECT_EQ(log.count("GetEffectsList"), 0u);
}

TEST_F(effect_frame, each_class_tells_its_steps_in_its_own_words) {
    // Narrowed character by character, which holds as long as the device id is plain ASCII. It
    // forms the end of the mapping names expected below.
    const std::string block_name(device.audio_device->id.begin(), device.audio_device->id.end());
    // The expected lines are a selection, matched by in_order, and the first also names the case
    // when it fails. Cases with the oldest record leave the mode empty, since that record carries
    // none; classes that log a mode then report the default. The echo canceller has no such case,
    // as it refuses that record.
    const struct {
        CLSID clsid;
        record init;
        GUID mode;
        stream_format format;
        lines expected;
    } cases[] = {
        {effect_id::capture_16k,
         record::v3,
         AUDIO_SIGNALPROCESSINGMODE_SPEECH,
         {16000, 4},
         {"[qel][info] KDMFX APOInitSystemEffects3", "[qel][info] processing mode: speech",
          "[qel][trace] initialize done",
          "[qel][info] [qel_apo_kdmfx::IsOutputFormatSupported] sampling rate: 16000, mic channels: 2",
          "[qel][info] qel_apo_kdmfx::LockForProcess", "[qel][info] [qel_apo_kdmfx::GetEffectsList]",
          "[qel][info] qel_apo_kdmfx::~qel_apo_kdmfx"}},
        {effect_id::capture_16k,
         record::v2,
         AUDIO_SIGNALPROCESSINGMODE_MOVIE,
         {48000, 4},
         {"[qel][info] APOv2\n", "[qel][info] processing mode: movie", "[qel][trace] initialize done"}},
        {effect_id::capture_16k,
         record::v1,
         {},
         {16000, 4},
         {"[qel][info] APOv1\n", "[qel][info] processing mode: default"}},
        {effect_id::echo_cancelling,
         record::v3,
         AUDIO_SIGNALPROCESSINGMODE_COMMUNICATIONS,
         {48000, 4},
         {"[qel][info] APOInitSystemEffects3", "[qel][info] ul processing mode: communications",
          "[qel][info] [qel_apo_mfx_aecnr::IsOutputFormatSupported] sampling rate: 48000, channels: 4",
          "[qel][err] [MFX] Failed to open file mapping Global\\qel_capture_efx_raw_" + block_name +
              ", err: 0x00000002\n",
          "[qel][info] [qel_apo_mfx_aecnr::GetEffectsList]"}},
        {effect_id::echo_cancelling,
         record::v2,
         AUDIO_SIGNALPROCESSINGMODE_SPEECH,
         {16000, 2},
         {"[qel][info] APOInitSystemEffects2", "[qel][info] ul processing mode: speech",
          "[qel][info] [qel_apo_mfx_aecnr::IsOutputFormatSupported] sampling rate: 16000, channels: 2"}},
        {effect_id::downlink,
         record::v3,
         AUDIO_SIGNALPROCESSINGMODE_RAW,
         {48000, 2},
         {"[qel][info] DL APOInitSystemEffects3", "[qel][info] dl processing mode: raw", "[qel][trace] initialize done",
          "[qel][info] [qel_apo_mfx_dl_nr::IsOutputFormatSupported] sampling rate: 48000, channels: 2",
          "[qel][info] qel_apo_mfx_dl_nr::LockForProcess", "[qel][info] [qel_apo_mfx_dl_nr::GetEffectsList]",
          "[qel][info] qel_apo_mfx_dl_nr::~qel_apo_mfx_dl_nr"}},
        {effect_id::downlink,
         record::v2,
         AUDIO_SIGNALPROCESSINGMODE_FAR_FIELD_SPEECH,
         {48000, 2},
         {"[qel][info] APOv2\n", "[qel][info] dl processing mode: far_field_speech"}},
        {effect_id::downlink,
         record::v1,
         {},
         {48000, 2},
         {"[qel][info] APOv1\n", "[qel][info] dl processing mode: default"}},
        {effect_id::preprocess,
         record::v3,
         AUDIO_SIGNALPROCESSINGMODE_DEFAULT,
         {44100, 2},
         {"[qel][info] APOv3", "[qel][trace] initialize done", "[qel][info] fmt:", "[qel][info]   sampling rate: 44100",
          "[qel][info]   channels: 2",
          "[qel][info] Create file mapping Global\\qel_capture_efx_raw_" + block_name + '\n'}},
        {effect_id::preprocess, record::v2, AUDIO_SIGNALPROCESSINGMODE_DEFAULT, {48000, 2}, {"[qel][info] APOv2"}},
        {effect_id::preprocess, record::v1, {}, {48000, 2}, {"[qel][info] APOv1"}},
    };
    tune({processing_on, all_log_levels});
    // Initialised only to put the log mask into force. Cases with the oldest record read no
    // settings and would otherwise depend on the case before them.
    hosted_effect(library, effect_id::downlink, device).initialize();
    for (const auto& [clsid, init, mode, format, expected] : cases) {
        // Drops what came before, including the lines of the initialisation above.
        log.take();
        {
            // The braces end the effect's life before the log is taken, because some cases expect
            // the line that its destructor writes.
            const hosted_effect effect(library, clsid, device, {.format = format, .init = init, .mode = mode});
            effects_of(effect);
        }
        EXPECT_TRUE(in_order(log.take(), expected)) << expected[0];
    }

    // The log was emptied by the last case, so the comparison after this loop proves that the
    // stream effect writes nothing with any of the three records, from initialisation through a
    // period to destruction.
    for (const record init : {record::v1, record::v2, record::v3}) {
        hosted_effect(library, effect_id::stream, device, {.init = init}).call(samples(960));
    }
    EXPECT_EQ(log.take(), lines{});
}

TEST_F(effect_frame, only_a_missing_work_queue_fails_initialisation) {
    // Two different failures: here there is no queue service at all, and below the service exists
    // but refuses, in which case its own error code is passed on.
    device.services->offers_queue = false;
    EXPECT_EQ(hosted_effect(library, effect_id::stream, device).initialize(), E_NOINTERFACE);
    device.services->offers_queue = true;
    device.services->queue_result = E_ACCESSDENIED;
    EXPECT_EQ(hosted_effect(library, effect_id::echo_cancelling, device).initialize(), E_ACCESSDENIED);
    EXPECT_EQ(log.take(), (lines{"[qel][err] fail to get RT queue service\n", "[qel][err] fail to get RT queue ID"}));

    device.services->queue_result = S_OK;
    for (const CLSID& clsid : effect_id::all) hosted_effect(library, clsid, device).initialize();
    // One entry per class, in the order of effect_id::all. The comparison is exact down to the
    // line breaks, and the two failed attempts above must have added nothing.
    EXPECT_EQ(device.services->milestones,
              (std::vector<std::wstring>{L"initialize done\n", L"initialize done", L"initialize done\n",
                                         L"initialize done", L"initialize done\n"}));
    tune({{a(9999), 2}});
    // Brings the new mask into force before the run that is examined, whose output is then
    // compared as a whole. What this one logs is thrown away.
    hosted_effect(library, effect_id::downlink, device).initialize();
    log.take();
    // Without the logging service and the device's parts, initialisation still succeeds and leaves
    // two warnings. The code in the first, 0x80004002, is E_NOINTERFACE.
    device.services->offers_logging = false;
    device.audio_device->parts.clear();
    EXPECT_EQ(hosted_effect(library, effect_id::downlink, device).initialize(), S_OK);
    EXPECT_EQ(log.take(), (lines{"[qel][warn] cannot activate system effect property store (0x80004002)\n",
                                 "[qel][warn] cannot get logging service\n"}));
}

TEST_F(effect_frame, a_command_that_cannot_be_queued_is_logged_and_lost) {
    // An id that belongs to no real queue makes posting fail. The effect below lives for one
    // statement only, and the real id is put back after it.
    const DWORD real_queue = std::exchange(device.services->queue_id, 0x00770077);
    hosted_effect(library, effect_id::stream, device, {});
    device.services->queue_id = real_queue;
    EXPECT_EQ(log.take(),
              (lines{"[qel][err] fail to put RT work queue work\n", "[qel][err] fail to create RT work queue result"}));
    // A command that was lost must not go on holding a reference that keeps the library loaded.
    EXPECT_EQ(library.can_unload_now(), S_OK);
}

TEST_F(effect_frame, the_default_format_answer_proposes_floats_shaped_like_the_other_side) {
    const hosted_effect effect(library, effect_id::stream, device);
    const auto object = effect.as<IAudioProcessingObject>();
    const auto stereo = make_com<float_media_type>(stream_format{48000, 2});
    const auto mono = make_com<float_media_type>(stream_format{16000, 1});
    ComPtr<IAudioMediaType> answer;
    DWORD likeness = 0;
    // The first argument is the format on the opposite side and the second the one requested. When
    // they agree, the very object that was requested comes back.
    ASSERT_EQ(object->IsInputFormatSupported(stereo.Get(), stereo.Get(), &answer), S_OK);
    EXPECT_EQ(answer.Get(), stereo.Get());
    // Asked for 16000 Hz mono opposite 48000 Hz stereo, the effect answers S_FALSE and proposes
    // the stereo format.
    ASSERT_EQ(object->IsOutputFormatSupported(stereo.Get(), mono.Get(), &answer), S_FALSE);
    EXPECT_EQ(answer->IsEqual(stereo.Get(), &likeness), S_OK);
    // Without an opposite side the proposal keeps the rate and channels of the request and changes
    // only the sample type, from PCM to float.
    ASSERT_EQ(object->IsInputFormatSupported(nullptr, make_com<pcm_media_type>(stream_format{16000, 1}).Get(), &answer),
              S_FALSE);
    EXPECT_EQ(answer->IsEqual(mono.Get(), &likeness), S_OK);
    // Makes sure that IsEqual can tell formats apart, without which the checks above would mean
    // little.
    EXPECT_EQ(answer->IsEqual(stereo.Get(), &likeness), S_FALSE);
    EXPECT_EQ(object->IsInputFormatSupported(nullptr, nullptr, &answer), E_POINTER);
}

TEST_F(effect_frame, locking_checks_the_connections) {
    hosted_effect effect(library, effect_id::downlink, device);
    effect.initialize();
    const auto stereo = make_com<float_media_type>(stream_format{48000, 2});
    const auto mono = make_com<float_media_type>(stream_format{48000, 1});
    const auto pcm = make_com<pcm_media_type>(stream_format{48000, 2});
    // The defaults describe an output that fits the input: the same format, the same 480 frames
    // and a buffer of its own. Each refusal below departs from them in one argument, so its error
    // code can be tied to that argument.
    const auto lock_output = [&](IAudioMediaType* format, UINT32 max_frames = 480, UINT_PTR buffer = 2,
                                 UINT32 count = 1) {
        APO_CONNECTION_DESCRIPTOR input{{}, 1, 480, stereo.Get(), 0}, output{{}, buffer, max_frames, format, 0};
        APO_CONNECTION_DESCRIPTOR *inputs = &input, *outputs = &output;
        return effect.as<IAudioProcessingObjectConfiguration>()->LockForProcess(1, &inputs, count, &outputs);
    };
    EXPECT_EQ(lock_output(nullptr), E_POINTER);
    EXPECT_EQ(lock_output(mono.Get()), APOERR_INVALID_CONNECTION_FORMAT);
    EXPECT_EQ(lock_output(pcm.Get()), APOERR_INVALID_CONNECTION_FORMAT);
    // One frame fewer than the input may bring, so a full period would not fit.
    EXPECT_EQ(lock_output(stereo.Get(), 479), APOERR_INVALID_OUTPUT_MAXFRAMECOUNT);
    // Buffer 1 is the input's own, so this asks for processing in place.
    EXPECT_EQ(lock_output(stereo.Get(), 480, 1), APOERR_BUFFERS_OVERLAP);
    EXPECT_EQ(lock_output(stereo.Get(), 480, 2, 0), APOERR_NUM_CONNECTIONS_INVALID);
    // None of the refused attempts may leave the effect locked, and the valid one after this must
    // still go through.
    EXPECT_EQ(effect.unlock(), APOERR_ALREADY_UNLOCKED);
    EXPECT_EQ(lock_output(stereo.Get()), S_OK);
    EXPECT_EQ(effect.lock({48000, 8}), APOERR_APO_LOCKED);
    UINT32 channels = 0;
    effect.as<IAudioProcessingObject>()->GetInputChannelCount(&channels);
    // The refused second lock asked for 8 channels; the count must still be that of the lock in
    // force.
    EXPECT_EQ(channels, 2u);
}

TEST_F(effect_frame, effects_lists_depend_on_class_and_mode) {
    const GUID echo = AUDIO_EFFECT_TYPE_ACOUSTIC_ECHO_CANCELLATION, noise = AUDIO_EFFECT_TYPE_NOISE_SUPPRESSION,
               gain = AUDIO_EFFECT_TYPE_AUTOMATIC_GAIN_CONTROL;
    // The order within each list counts, since the vectors are compared whole. In raw mode only
    // the downlink effect still lists anything.
    const struct {
        CLSID clsid;
        std::vector<GUID> usual, raw;
        HRESULT setting_an_unknown_effect;
    } cases[] = {
        {effect_id::capture_16k, {noise, echo, gain}, {}, S_OK},
        {effect_id::echo_cancelling,
         {echo, noise, gain, AUDIO_EFFECT_TYPE_EQUALIZER},
         {},
         HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        {effect_id::downlink, {noise}, {noise}, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        {effect_id::preprocess, {}, {}, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        {effect_id::stream, {}, {}, S_OK},
    };
    for (const auto& expected : cases) {
        const hosted_effect usual(library, expected.clsid, device, {});
        const hosted_effect raw(library, expected.clsid, device, {.mode = AUDIO_SIGNALPROCESSINGMODE_RAW});
        EXPECT_EQ(effects_of(usual), expected.usual);
        EXPECT_EQ(effects_of(raw), expected.raw);
        const auto lists = usual.as<IAudioSystemEffects3>();
        // The id of the store context stands in for an effect that is in no list. Two classes
        // accept it without complaint, and three report that it was not found.
        EXPECT_EQ(lists->SetAudioSystemEffectState(store_context, AUDIO_SYSTEMEFFECT_STATE_OFF),
                  expected.setting_an_unknown_effect);
        EXPECT_EQ(lists->GetEffectsList(nullptr, nullptr, nullptr), E_POINTER);
    }

    const hosted_effect effect(library, effect_id::echo_cancelling, device, {});
    AUDIO_SYSTEMEFFECT* entries = nullptr;
    UINT count = 0;
    // Noise suppression is the second of the four entries, so switching it off must show at index
    // 1 and leave index 0 on.
    effect.as<IAudioSystemEffects3>()->SetAudioSystemEffectState(noise, AUDIO_SYSTEMEFFECT_STATE_OFF);
    effect.as<IAudioSystemEffects3>()->GetControllableSystemEffectsList(&entries, &count, nullptr);
    const unique_task_memory<AUDIO_SYSTEMEFFECT> owner(entries);
    // An assertion rather than an expectation, because the entries are indexed next.
    ASSERT_EQ(count, 4u);
    EXPECT_TRUE(entries[0].state == AUDIO_SYSTEMEFFECT_STATE_ON && entries[1].state == AUDIO_SYSTEMEFFECT_STATE_OFF);
}

TEST_F(effect_frame, each_class_asks_for_its_notifications_in_order) {
    // One row for each of mode_effects, in the same order. The order within a row is compared too.
    const std::vector<UINT32> expected_types[] = {{2, 3}, {2, 3, 1}, {2, 3}, {2, 1, 3}};
    for (size_t i = 0; i < std::size(mode_effects); ++i) {
        hosted_effect effect(library, mode_effects[i], device);
        const auto listener = effect.as<IAudioProcessingObjectNotifications>();
        APO_NOTIFICATION_DESCRIPTOR* descriptors = nullptr;
        DWORD count = 0;
        // Before initialisation the effect has no device to listen to yet, so asking fails.
        EXPECT_EQ(listener->GetApoNotificationRegistrationInfo(&descriptors, &count), E_FAIL);
        effect.initialize();
        EXPECT_EQ(listener->GetApoNotificationRegistrationInfo(&descriptors, nullptr), E_POINTER);
        ASSERT_EQ(listener->GetApoNotificationRegistrationInfo(&descriptors, &count), S_OK);
        const unique_task_memory<APO_NOTIFICATION_DESCRIPTOR> owner(descriptors);
        std::vector<UINT32> types;
        for (const APO_NOTIFICATION_DESCRIPTOR& descriptor : std::span(descriptors, count)) {
            types.push_back(descriptor.type);
            EXPECT_EQ(descriptor.device, device.audio_device.Get());
            // Holds in both directions: type 3 must carry the store context, and the other types
            // must not.
            EXPECT_EQ(descriptor.propertyStoreContext == store_context, descriptor.type == 3);
            // Every descriptor comes with its own reference to the device. The owner above frees
            // only the memory, so without this the device would never be let go.
            descriptor.device->Release();
        }
        EXPECT_EQ(types, expected_types[i]);
        // There is no result to check; the call has only to return without following the null
        // pointer.
        listener->HandleNotification(nullptr);
    }
}

TEST_F(effect_frame, the_log_mask_follows_the_stores_that_each_class_listens_to) {
    // Rows follow mode_effects, and each names the stores whose changes reach that class.
    // Capture_16k follows the user store alone, and only the two in the middle follow the volatile
    // one.
    const std::set<store> heeded[] = {{store::user},
                                      {store::defaults, store::user, store::volatiles},
                                      {store::defaults, store::user, store::volatiles},
                                      {store::defaults, store::user}};
    for (size_t i = 0; i < std::size(mode_effects); ++i) {
        for (const store changed : {store::defaults, store::user, store::volatiles}) {
            // The change below raises the mask, so it is lowered again before the next effect
            // starts.
            tune({{a(9999), 0}});
            const hosted_effect effect(library, mode_effects[i], device, {});
            device.change(changed, all_log_levels);
            log.take();
            // The same kind of probe as before: an uninitialised effect that logs its line only if
            // the change raised the mask.
            effects_of(hosted_effect(library, effect_id::downlink, device));
            // Both counts are 0 or 1, so this checks that heeded stores take effect as well as
            // that the others are ignored.
            EXPECT_EQ(log.count("[qel][info] [qel_apo_mfx_dl_nr::GetEffectsList]"), heeded[i].count(changed)) << i;
        }
    }
}

TEST_F(effect_frame, periods_that_are_not_plain_audio_touch_only_what_they_should) {
    const samples input = noise(1.0f, 960), zeros(960);
    // The output buffer is filled with a marker value beforehand, so finding it throughout means
    // that not one sample was written.
    const auto untouched = [](const period_result& result) {
        return std::ranges::all_of(result.output, guarded_buffer::is_poison);
    };
    for (const CLSID& clsid : effect_id::all) {
        hosted_effect effect(library, clsid, device, {});
        // For an invalid period neither the samples nor the frame count may be written.
        period_result result = effect.call(input, {.flags = BUFFER_INVALID});
        EXPECT_TRUE(result.frames == period_result::untouched && untouched(result));

        result = effect.call(input, {.flags = BUFFER_SILENT});
        EXPECT_TRUE(result.frames == 480 && result.flags == BUFFER_SILENT);
        // The echo canceller writes real zeros for a silent period. The others pass on the flag
        // and the count and leave the output alone.
        EXPECT_TRUE(clsid == effect_id::echo_cancelling ? bool(same_samples(result.output, zeros)) : untouched(result));
        // The echo canceller and preprocess leave the input as it was, while the other three
        // overwrite it with zeros.
        EXPECT_TRUE(same_samples(
            result.input, clsid == effect_id::echo_cancelling || clsid == effect_id::preprocess ? input : zeros));

        // With one buffer for both sides the samples must survive. Preprocess reports the 480
        // frames, and the other four report none.
        result = effect.call(input, {.in_place = true});
        EXPECT_EQ(result.frames, clsid == effect_id::preprocess ? 480u : 0u);
        EXPECT_TRUE(result.flags == BUFFER_VALID && same_samples(result.output, input));
        result = effect.call(input, {.flags = BUFFER_SILENT, .in_place = true});
        EXPECT_TRUE(result.frames == 480 && result.flags == BUFFER_SILENT);
        // For silence in place, preprocess again leaves the samples as they are and the other four
        // clear them.
        EXPECT_TRUE(same_samples(result.output, clsid == effect_id::preprocess ? input : zeros));

        for (const APO_BUFFER_FLAGS flags : {BUFFER_VALID, BUFFER_SILENT})
            EXPECT_TRUE(untouched(effect.call(input, {.flags = flags, .has_output = false})));
        // With no connections the arrays may be null. The test passes this point if the call does
        // not read them.
        effect.as<IAudioProcessingObjectRT>()->APOProcess(0, nullptr, 0, nullptr);
    }
}

// The engine's buffers hold what the lock said, whatever count of valid frames it gives.
TEST_F(effect_frame, a_period_longer_than_the_lock_is_taken_up_to_the_locked_maximum) {
    const samples input = noise(1.0f, 960);
    for (const CLSID& clsid : effect_id::all) {
        hosted_effect effect(library, clsid, device, {});
        // Added to the 480 real frames these give 481, 5280 and 0xFFFFFFFF, the largest count that
        // 32 bits hold. Doubling that last one for two channels in 32 bits would wrap round, so
        // the limit has to be applied before a size is worked out.
        for (const uint32_t extra_frames : {1u, 4800u, 0xFFFFFFFFu - 480}) {
            period_result result = effect.call(input, {.extra_frames = extra_frames});
            EXPECT_TRUE(result.frames == 480 && same_samples(result.output, input));
            // Silence takes its own path, where zeros may be written, so it needs the same limit.
            result = effect.call(input, {.flags = BUFFER_SILENT, .extra_frames = extra_frames});
            EXPECT_EQ(result.frames, 480u);
        }
    }
}

}  // namespace
}  // namespace qel::test
