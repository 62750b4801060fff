#include "effects/downlink/dl_nr.h"

#include "effects/common/signal_processing_modes.h"
#include "runtime/log.h"

namespace qel {
namespace {

constexpr IID qel_apo_mfx_dl_nr_interface = "A1334832-5001-46B4-BCFA-2C1E065ACBE6"_guid;

QEL_RT_DATA constinit APO_REG_PROPERTIES registration =
    make_registration("FD278210-3175-4909-B46A-DF2CA8C20D46"_guid, L"qel_apo_mfx_dl_nr", qel_apo_mfx_dl_nr_interface);

constexpr GUID reported_effects[] = {AUDIO_EFFECT_TYPE_NOISE_SUPPRESSION};
constexpr APO_NOTIFICATION_TYPE notifications[] = {APO_NOTIFICATION_TYPE_ENDPOINT_PROPERTY_CHANGE,
                                                   APO_NOTIFICATION_TYPE_SYSTEM_EFFECTS_PROPERTY_CHANGE};

constexpr uint32_t add_slot_0_command = 6;
constexpr uint32_t add_slot_1_command = 8;

}  // namespace

QEL_RT_CONST constinit const effect_class qel_apo_mfx_dl_nr::description{
    .registration = registration,
    .reads_sysfx_switch = true,
    .v1_label = "APOv1\n",
    .v2_label = "APOv2\n",
    .v3_label = "DL APOInitSystemEffects3",
    .effects_list_label = "qel_apo_mfx_dl_nr::GetEffectsList",
    .lock_label = "qel_apo_mfx_dl_nr::LockForProcess",
    .effects = reported_effects,
    .notifications = notifications,
};

qel_apo_mfx_dl_nr::recorders::recorders(const std::wstring& stamp, stream_format format)
    : before_preprocess_recorder(stamp, L"_render_before_preprocess.wav", format),
      sp_recorder(stamp, L"_render_sp.wav", {16000, 2}),
      bypass_recorder(stamp, L"_render_bypass.wav", format) {
    sp_comp_16k_recorder.emplace(stamp, L"_render_sp_comp_16k.wav", stream_format{16000, 2});
    sp_comp_recorder.emplace(stamp, L"_render_sp_comp.wav", stream_format{48000, 2});
}

void qel_apo_mfx_dl_nr::recorders::follow(stream_format format) {
    before_preprocess_recorder.follow(format);
    bypass_recorder.follow(format);
}

void qel_apo_mfx_dl_nr::recorders::flush() {
    before_preprocess_recorder.flush();
    sp_recorder.flush();
    sp_comp_recorder->flush();
    bypass_recorder.flush();
    sp_comp_16k_recorder->flush();
}

qel_apo_mfx_dl_nr::profilers::profilers(const std::wstring& stamp)
    : library_profiler("dl_apo_profiling", stamp, time_list_kind::library_calls),
      call_profiler("dl_apoproc_profiling", stamp) {}

qel_apo_mfx_dl_nr::~qel_apo_mfx_dl_nr() {
    profilers_.reset();
    qel_log(log_level::info, "qel_apo_mfx_dl_nr::~qel_apo_mfx_dl_nr");
}

// It does the same in every mode, so the mode is only logged.
HRESULT qel_apo_mfx_dl_nr::initialize(const GUID& mode, const endpoint_access& endpoint) {
    qel_log(log_level::info, "dl processing mode: %s", signal_processing_mode_name(mode));
    if (!endpoint.has_all_stores()) return S_OK;
    take(log_mask, endpoint.default_store.number(log_mask_key));
    take(dump_enabled_, endpoint.default_store.number(dump_key));
    take(profiling_enabled_, endpoint.default_store.number(profiling_key));
    library_path_.read_properties(endpoint);
    return S_OK;
}

void qel_apo_mfx_dl_nr::on_property_changed(const PROPERTYKEY& key, property_value value) {
    if (value.empty()) return;
    if (same_key(key, level_key)) library_path_.set_level(value.payload);
    if (same_key(key, log_mask_key)) log_mask = value.payload;
}

void qel_apo_mfx_dl_nr::set_up_format(const WAVEFORMATEX& format) {
    qel_log(log_level::info, "[qel_apo_mfx_dl_nr::IsOutputFormatSupported] sampling rate: %lu, channels: %d",
            format.nSamplesPerSec, format.nChannels);
    library_path_.set_up(format_of(format));
}

void qel_apo_mfx_dl_nr::handle_async_command(uint32_t command) {
    if (command == flush_dumps_command && recorders_.get()) recorders_.get()->flush();
    if (command == add_slot_0_command) library_path_.add_empty_slot(0);
    if (command == add_slot_1_command) library_path_.add_empty_slot(1);
}

QEL_RT_CODE void qel_apo_mfx_dl_nr::begin_period(const period&) {
    if (profiling_enabled_ && !profilers_) profilers_.emplace(instance_stamp_);
    if (profilers_) profilers_->call_profiler.enter();
    // The dumps hold the periods as they come, so their headers take the locked stream, set up or not, and a later
    // lock of another format stops them.
    if (dump_enabled_) recorders_.make_once(instance_stamp_, stream().format);
    if (recorders* const dumps = recorders_.get()) dumps->follow(stream().format);
}

QEL_RT_CODE uint32_t qel_apo_mfx_dl_nr::process(const period& audio) {
    if (!std::exchange(slots_posted_, true)) {
        post_async_command(add_slot_0_command);
        post_async_command(add_slot_1_command);
    }
    if (recorders* const dumps = recorders_.get()) {
        dumps->before_preprocess_recorder.write_interleaved(audio.input);
        dumps->bypass_recorder.write_interleaved(audio.input);
    }
    return bypass(audio);
}

QEL_RT_CODE void qel_apo_mfx_dl_nr::end_period(const period& audio) {
    if (dump_enabled_ && audio.has_audio() && flush_counter_.tick()) post_async_command(flush_dumps_command);
    if (profilers_) profilers_->call_profiler.leave();
}

}  // namespace qel
