#include "effects/capture_16k/kdmfx.h"

#include <array>

#include "effects/common/channel_map.h"
#include "host/parameter_file.h"
#include "runtime/log.h"
#include "runtime/sample_converters.h"

namespace qel {
namespace {

constexpr IID qel_apo_kdmfx_interface = "D7A51F98-4FBE-4B7E-A0EE-C6AA032A9FC2"_guid;

QEL_RT_DATA constinit APO_REG_PROPERTIES registration =
    make_registration("FE15EEBD-6292-4CE7-AA01-8094EFB27E7A"_guid, L"qel_apo_kdmfx", qel_apo_kdmfx_interface);

constexpr GUID reported_effects[] = {AUDIO_EFFECT_TYPE_NOISE_SUPPRESSION, AUDIO_EFFECT_TYPE_ACOUSTIC_ECHO_CANCELLATION,
                                     AUDIO_EFFECT_TYPE_AUTOMATIC_GAIN_CONTROL};
constexpr APO_NOTIFICATION_TYPE notifications[] = {APO_NOTIFICATION_TYPE_ENDPOINT_PROPERTY_CHANGE,
                                                   APO_NOTIFICATION_TYPE_SYSTEM_EFFECTS_PROPERTY_CHANGE};

constexpr parameter_file_messages file_messages{"no build-in parameter found\n", "fail to parse parameter\n",
                                                "no custom parameter found\n", "fail to parse custom parameter\n"};

constexpr speech_library::gain_keys gain_keys{
    .near_end = key_b(12), .input = key_b(13), .output = key_b(14), .volume = key_b(20)};

constexpr uint32_t reference_channels = 2;

// Divides the references before they are converted. One value serves every instance in the process.
std::atomic<float> reference_scale{1.0f};

}  // namespace

QEL_RT_CONST constinit const effect_class qel_apo_kdmfx::description{
    .registration = registration,
    .v1_label = "APOv1\n",
    .v2_label = "APOv2\n",
    .v3_label = "KDMFX APOInitSystemEffects3",
    .effects_list_label = "qel_apo_kdmfx::GetEffectsList",
    .lock_label = "qel_apo_kdmfx::LockForProcess",
    .effects = reported_effects,
    .keeps_effect_state = false,
    .notifications = notifications,
    .first_store = AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE_USER,
    .last_store = AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE_USER,
};

qel_apo_kdmfx::recorders::recorders(const std::wstring& stamp, stream_format format)
    : speech_recorder(stamp, L"_speech_sp.wav", {speech_rate, 4}),
      bypass_recorder(stamp, L"_speech_bypass.wav", format) {}

qel_apo_kdmfx::~qel_apo_kdmfx() {
    qel_log(log_level::info, "qel_apo_kdmfx::~qel_apo_kdmfx");
}

// Settings

HRESULT qel_apo_kdmfx::initialize(const GUID& mode, const endpoint_access& endpoint) {
    if (const HRESULT hr = take_mode_index(mode); FAILED(hr)) return hr;
    qel_log(log_level::info, "processing mode: %s", mode_name(mode_index_));
    if (endpoint.user_store) read_properties(endpoint.default_store);
    return S_OK;
}

void qel_apo_kdmfx::read_properties(const tuning_store& store) {
    take(log_mask, store.number(log_mask_key));
    speech_library_.read_variant(store);
    take(dump_enabled_, store.number(dump_key));
    take(processing_enabled_, store.number(processing_key));
    take(reference_scale, store.divisor(reference_scale_key));
    if (!processing_enabled_) return;
    take(selected_mic_, store.number(speech_mic_key));
    take(mic_reorder_, store.number(mic_reorder_key));
    if (mode_index_ == processing_mode::speech) speech_library_.read_selector_and_gains(store, gain_keys);
}

void qel_apo_kdmfx::on_property_changed(const PROPERTYKEY& key, property_value value) {
    if (same_key(key, log_mask_key) && !value.empty()) log_mask = value.payload;
}

void qel_apo_kdmfx::handle_async_command(uint32_t command) {
    if (command != poll_properties_command) return;
    poll_if_due([this](const endpoint_access& stores) {
        if (const auto value = stores.sysfx_store.read(log_mask_key)) on_property_changed(log_mask_key, *value);
    });
}

// Set-up

bool qel_apo_kdmfx::can_set_up(stream_format format) const {
    return processing_enabled_ && format.sample_rate == speech_rate && format.channels > reference_channels;
}

void qel_apo_kdmfx::set_up_format(const WAVEFORMATEX& format) {
    const uint32_t mics = format.nChannels - reference_channels;
    mic_count_ = mics;
    qel_log(log_level::info, "[qel_apo_kdmfx::IsOutputFormatSupported] sampling rate: %u, mic channels: %u",
            speech_rate, mics);
    adapter_.emplace(speech_block_frames, format.nChannels);

    const std::vector<uint8_t> order = parse_mic_reorder(mic_reorder_, mics);
    const uint32_t selected = selected_mic_, mic = selected < mics ? selected : 0;
    mic_channel_ = order.empty() ? mic : static_cast<uint32_t>(std::ranges::find(order, mic) - order.begin());
}

void qel_apo_kdmfx::prepare_stream(const locked_stream& stream) noexcept {
    effect::prepare_stream(stream);
    if (FAILED(guarded([this] { choose_speech_library(); }))) processor_.reset();
}

void qel_apo_kdmfx::choose_speech_library() {
    const Json::Value tree =
        load_parameter_file(endpoint().default_store.custom_folder(), main_parameter_file, file_messages);
    processor_ = std::make_unique<qel_signal_processing>(speech_library_.choose().desc);
    processor_->set_params_from_json(parameter_section(tree, processing_mode::speech, processing_scenario::ul_aec_nr));
    speech_library_.send_gains(*processor_);
}

// The real-time path

// The bypass dump holds the periods as they come, so its header takes the locked stream, set up or not, and a later
// lock of another format stops it.
QEL_RT_CODE void qel_apo_kdmfx::begin_period(const period&) {
    if (dump_enabled_ && !recorders_) recorders_.emplace(local_time_stamp(), stream().format);
    if (recorders_) recorders_->bypass_recorder.follow(stream().format);
}

QEL_RT_CODE uint32_t qel_apo_kdmfx::process(const period& audio) {
    if (!stages_ready() || !processing_enabled_ || !processor_ || !processor_->loaded()) {
        if (recorders_) recorders_->bypass_recorder.write_interleaved(audio.input);
        return bypass(audio);
    }
    if (status_counter_.tick()) {
        qel_log(log_level::info, "kdmfx framecount:%u, sampleperframe:%u", audio.frames, audio.channels);
    }
    if (!property_notifications()) post_async_command(poll_properties_command);

    const uint32_t frames =
        adapter_->process(audio.input, audio.output, [this](auto in, auto out) { process_block(in, out); });
    if (frames > 0) return frames;
    // Until the first block is whole, the period is silence.
    std::ranges::fill(audio.output, 0.0f);
    return audio.frames;
}

QEL_RT_CODE void qel_apo_kdmfx::end_period(const period& audio) {
    if (!recorders_ || !audio.has_audio() || !flush_counter_.tick()) return;
    recorders_->speech_recorder.flush();
    recorders_->bypass_recorder.flush();
}

QEL_RT_CODE void qel_apo_kdmfx::process_block(std::span<const float> input, std::span<float> output) {
    qel_signal_processing& library = *processor_;
    fill_library_inputs(input);
    library.process();
    if (recorders_) {
        const std::array planes{library.input(0), library.reference(0), library.reference(1), library.output()};
        recorders_->speech_recorder.write(planes, speech_block_frames);
    }

    std::array<float, speech_block_frames> processed;
    int16_to_float(processed, library.output());
    const uint32_t mics = mic_count_.load(std::memory_order_relaxed);
    auto out = output.begin();
    for (const float sample : processed) out = std::fill_n(std::fill_n(out, mics, sample), reference_channels, 0.0f);
}

QEL_RT_CODE void qel_apo_kdmfx::fill_library_inputs(std::span<const float> input) {
    std::array<float, speech_block_frames> plane;
    const uint32_t mics = mic_count_.load(std::memory_order_relaxed);
    const auto channel = [&](uint32_t index) {
        copy_channel(plane, input, mics + reference_channels, index);
        return std::span<const float>(plane);
    };
    qel_signal_processing& library = *processor_;
    const uint32_t mic_channel = mic_channel_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < library.get_input_channels(); ++i) float_to_int16(library.input(i), channel(mic_channel));

    const std::span<int16_t> left = library.reference(0), right = library.reference(1);
    const float_to_int16_scaled convert{reference_scale};
    convert(left, channel(mics));
    convert(right, channel(mics + 1));
    if (library.get_reference_channels() != 1) return;
    std::ranges::transform(left, right, left.begin(), [](int a, int b) { return static_cast<int16_t>((a + b) / 2); });
}

}  // namespace qel
