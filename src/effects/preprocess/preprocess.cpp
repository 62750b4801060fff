#include "effects/preprocess/preprocess.h"

#include "effects/common/channel_map.h"
#include "host/parameter_file.h"
#include "runtime/log.h"

namespace qel {
namespace {

constexpr IID qel_apo_mfx_preprocess_interface = "3865B91A-096E-4ACA-BF56-B17D49C77406"_guid;

QEL_RT_DATA constinit APO_REG_PROPERTIES registration = make_registration(
    "FA8B455E-13FB-4D1B-8DCF-4E1239DAD425"_guid, L"qel_apo_mfx_preprocess", qel_apo_mfx_preprocess_interface);

constexpr APO_NOTIFICATION_TYPE notifications[] = {APO_NOTIFICATION_TYPE_ENDPOINT_PROPERTY_CHANGE,
                                                   APO_NOTIFICATION_TYPE_ENDPOINT_VOLUME,
                                                   APO_NOTIFICATION_TYPE_SYSTEM_EFFECTS_PROPERTY_CHANGE};

constexpr parameter_file_messages file_messages{"no build-in EQ parameter found\n", "fail to parse EQ parameter\n",
                                                "no custom EQ parameter found\n",
                                                "fail to parse custom EQ parameter\n"};

constexpr PROPERTYKEY processing_mute_ms_key = key_b(3);
constexpr PROPERTYKEY plain_mute_ms_key = key_b(4);
constexpr PROPERTYKEY mic_gain_keys[] = {key_b(25), key_b(26), key_b(27), key_b(28)};

}  // namespace

QEL_RT_CONST constinit const effect_class qel_apo_mfx_preprocess::description{
    .registration = registration,
    .v1_label = "APOv1",
    .v2_label = "APOv2",
    .v3_label = "APOv3",
    .done_milestone = L"initialize done",
    .notifications = notifications,
    .last_store = AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE_USER,
};

IUnknown* qel_apo_mfx_preprocess::find_interface(REFIID iid) {
    IUnknown* const own = find_among<IMMNotificationClient>(this, iid);
    return own ? own : effect::find_interface(iid);
}

// Settings

HRESULT qel_apo_mfx_preprocess::initialize(const GUID& mode, const endpoint_access& endpoint) {
    if (endpoint.device) volume_.attach(*endpoint.device.Get());
    if (const HRESULT hr = take_mode_index(mode); FAILED(hr)) return hr;
    const tuning_store& store = endpoint.default_store;
    if (endpoint.user_store) {
        take(processing_enabled_, store.number(processing_key));
        gain_.read(store);
        take(log_mask, store.number(log_mask_key));
    }
    const Json::Value tree = load_parameter_file(store.custom_folder(), main_parameter_file, file_messages);
    gain_.volume_gain_db = default_volume_gain_db(tree, gain_.volume_gain_db, "EFX");
    return S_OK;
}

void qel_apo_mfx_preprocess::on_property_changed(const PROPERTYKEY& key, property_value value) {
    if (same_key(key, pre_drc_key)) gain_.pre_drc_flag = value.payload != 0 && tunes_microphones();
    if (same_key(key, log_mask_key)) log_mask = value.payload;
}

HRESULT qel_apo_mfx_preprocess::GetEffectsList(GUID** ids, UINT* count, HANDLE event) {
    const HRESULT hr = effect::GetEffectsList(ids, count, event);
    return FAILED(hr) ? hr : keep_effects_event(event);
}

HRESULT qel_apo_mfx_preprocess::GetControllableSystemEffectsList(AUDIO_SYSTEMEFFECT** effects, UINT* count,
                                                                 HANDLE event) {
    const HRESULT hr = effect::GetControllableSystemEffectsList(effects, count, event);
    return FAILED(hr) ? hr : keep_effects_event(event);
}

HRESULT qel_apo_mfx_preprocess::keep_effects_event(HANDLE event) {
    const std::lock_guard guard(effects_lock_);
    effects_event_.reset();
    HANDLE duplicate = nullptr;
    const HANDLE process = GetCurrentProcess();
    if (event && !DuplicateHandle(process, event, process, &duplicate, EVENT_MODIFY_STATE, FALSE, 0)) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    effects_event_.reset(duplicate);
    return S_OK;
}

// Set-up

// A format for which the default answer would propose another is accepted all the same.
HRESULT qel_apo_mfx_preprocess::IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                        IAudioMediaType** supported) {
    if (!requested || !supported) return E_POINTER;
    *supported = nullptr;
    ComPtr<IAudioMediaType> proposal;
    const HRESULT hr = effect::IsOutputFormatSupported(opposite, requested, &proposal);
    return FAILED(hr) ? hr : accept_and_set_up(requested, supported);
}

void qel_apo_mfx_preprocess::set_up_format(const WAVEFORMATEX& wave) {
    const stream_format format = format_of(wave);
    eq_wanted_ = format.sample_rate == equaliser_set::at_48k.sample_rate && tunes_microphones();
    qel_log(log_level::info, "fmt:");
    qel_log(log_level::info, "  sampling rate: %u", format.sample_rate);
    qel_log(log_level::info, "  channels: %u", format.channels);

    const endpoint_access access = endpoint();
    const auto mute_ms = access.default_store.number(processing_enabled_ ? processing_mute_ms_key : plain_mute_ms_key);
    startup_mute_ = startup_mute(format.sample_rate, mute_ms.value_or(0));
    if (processing_enabled_) read_microphone_map(access.default_store, format.channels);
    if (access.device) raw_block_ = capture_block::create(*access.device.Get(), wave);
}

void qel_apo_mfx_preprocess::read_microphone_map(const tuning_store& store, uint32_t channels) {
    if (const auto setting = store.number(mic_reorder_key)) mic_reorder_ = parse_mic_reorder(*setting, channels);
    mic_gains_.assign(std::min<size_t>(channels, std::size(mic_gain_keys)), 1.0f);
    for (size_t channel = 0; channel < mic_gains_.size(); ++channel) {
        take(mic_gains_[channel], store.real(mic_gain_keys[channel]));
    }
}

void qel_apo_mfx_preprocess::prepare_stream(const locked_stream& stream) noexcept {
    effect::prepare_stream(stream);
    publishes_ = raw_block_.has_value();
}

void qel_apo_mfx_preprocess::prepare_stages(const locked_stream& stream) {
    work_.resize(size_t{stream.max_frames} * stream.format.channels);
    if (!chain_) chain_.emplace(stream.format, gain_, volume_);
}

HRESULT qel_apo_mfx_preprocess::UnlockForProcess() {
    stop_publishing();
    return effect::UnlockForProcess();
}

// A reader that goes on running would otherwise take the last period over and over.
void qel_apo_mfx_preprocess::stop_publishing() {
    if (std::exchange(has_published_, false)) raw_block_->withdraw();
}

// The real-time path

// Unlike the other effects, this one works on a copy, and so also takes a period in place.
QEL_RT_CODE uint32_t qel_apo_mfx_preprocess::handle_period(const period& audio) {
    if (!stages_ready()) {
        publish(audio.input);
        return audio.silent() ? audio.frames : bypass(audio);
    }
    const std::span<float> work = std::span(work_).first(audio.input.size());
    apply_channel_map(work, audio.input, audio.channels, mic_reorder_, mic_gains_);
    if (!startup_mute_.active()) publish(work);
    return audio.silent() || !audio.sink ? audio.frames : run_stages(work, audio);
}

QEL_RT_CODE uint32_t qel_apo_mfx_preprocess::run_stages(std::span<float> work, const period& audio) {
    if (!std::exchange(libraries_loaded_, true)) load_libraries();
    channel_chain::route stages;
    if (startup_mute_.active()) {
        startup_mute_.apply(work, audio.channels);
        publish(work);
    } else if (sysfx_enabled()) {
        stages = {.equalisers = eq_ready_ ? &eq_instances_ : nullptr, .gain_control = chain_->gain_control_on()};
    }
    return chain_->process(stages, work, audio.output);
}

void qel_apo_mfx_preprocess::load_libraries() {
    if (eq_wanted_) {
        const Json::Value tree =
            load_parameter_file(endpoint().default_store.custom_folder(), eq_parameter_file, file_messages);
        eq_ready_ = eq_instances_.load(equaliser_set::at_48k, tree, stream().format.channels);
    }
    chain_->load_gain_controls();
}

QEL_RT_CODE void qel_apo_mfx_preprocess::publish(std::span<const float> samples) {
    if (!publishes_) return;
    raw_block_->publish(stream().wave, samples);
    has_published_ = true;
}

}  // namespace qel
