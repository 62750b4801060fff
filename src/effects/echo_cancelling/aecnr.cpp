#include "effects/echo_cancelling/aecnr.h"

#include "effects/common/signal_processing_modes.h"
#include "effects/echo_cancelling/algorithm_dump.h"
#include "effects/echo_cancelling/parameter_files.h"
#include "runtime/log.h"

namespace qel {
namespace {

using aecnr::library_loader;

constexpr IID qel_apo_mfx_aecnr_interface = "1BFCFFBF-9FE9-4319-BE97-ABBFE770DC44"_guid;

QEL_RT_DATA constinit APO_REG_PROPERTIES registration =
    make_registration("FB19AA08-04A2-4810-8846-DF71A3DA56DB"_guid, L"qel_apo_mfx_aecnr", qel_apo_mfx_aecnr_interface);

constexpr GUID reported_effects[] = {AUDIO_EFFECT_TYPE_ACOUSTIC_ECHO_CANCELLATION, AUDIO_EFFECT_TYPE_NOISE_SUPPRESSION,
                                     AUDIO_EFFECT_TYPE_AUTOMATIC_GAIN_CONTROL, AUDIO_EFFECT_TYPE_EQUALIZER};
constexpr APO_NOTIFICATION_TYPE notifications[] = {APO_NOTIFICATION_TYPE_ENDPOINT_PROPERTY_CHANGE,
                                                   APO_NOTIFICATION_TYPE_SYSTEM_EFFECTS_PROPERTY_CHANGE,
                                                   APO_NOTIFICATION_TYPE_ENDPOINT_VOLUME};

constexpr uint32_t reference_rate = 48000;
constexpr uint32_t max_reference_channels = 2;

constexpr uint32_t start_loopback_command = 3;
constexpr uint32_t probe_accelerator_command = 5;
constexpr uint32_t dump_algorithm_command = 21;

// The commands that fill the library slots, in the order in which they are posted. Most leave their slot empty.
struct slot_command {
    uint32_t command;
    uint32_t slot;
    library_loader::registry (library_loader::*load)() const = nullptr;
};

constexpr slot_command slot_commands[] = {
    {6, aecnr::uplink_slot, &library_loader::load_uplink_libraries},
    {7, 1},
    {8, 2},
    {9, 3},
    {10, 4},
    {11, 5},
    {12, 6},
    {13, 7},
    {14, 8},
    {15, aecnr::second_chain_slot, &library_loader::load_second_chain_libraries},
    {19, 12},
    {20, 13},
    {22, aecnr::talk_analysis_slot, &library_loader::load_talk_analysis_library},
    {23, aecnr::aec_nr_48k_slot, &library_loader::load_aec_nr_48k_library},
};

bool is_reference_channel_count(uint32_t channels) {
    return channels >= 1 && channels <= max_reference_channels;
}

// S_FALSE for a format that is not one.
HRESULT is_reference_format(IAudioMediaType& type, UNCOMPRESSEDAUDIOFORMAT& format) {
    if (const HRESULT hr = type.GetUncompressedAudioFormat(&format); FAILED(hr)) return hr;
    const bool fits = is_float32(format) && format.fFramesPerSecond == reference_rate &&
                      is_reference_channel_count(format.dwSamplesPerFrame);
    return fits ? S_OK : S_FALSE;
}

void log_reference_origin(UINT32 size, const BYTE* data) {
    if (size != sizeof(AcousticEchoCanceller_Reference_Input)) return;
    const BYTE properties = data[offsetof(AcousticEchoCanceller_Reference_Input, streamProperties)];
    qel_log(log_level::info, "AEC ref data from %s-volume",
            properties & APO_REFERENCE_STREAM_PROPERTIES_POST_VOLUME_LOOPBACK ? "post" : "pre");
}

}  // namespace

QEL_RT_CONST constinit const effect_class qel_apo_mfx_aecnr::description{
    .registration = registration,
    .needs_device = true,
    .reads_sysfx_switch = true,
    .v2_label = "APOInitSystemEffects2",
    .v3_label = "APOInitSystemEffects3",
    .service_line_end = "",
    .done_line = nullptr,
    .done_milestone = L"initialize done",
    .effects_list_label = "qel_apo_mfx_aecnr::GetEffectsList",
    .effects = reported_effects,
    .notifications = notifications,
};

qel_apo_mfx_aecnr::~qel_apo_mfx_aecnr() {
    endpoint().volatile_store.write(aecnr::lib48_select_key, 0);
}

IUnknown* qel_apo_mfx_aecnr::find_interface(REFIID iid) {
    IUnknown* const own = find_among<IApoAcousticEchoCancellation, IApoAcousticEchoCancellation2,
                                     IApoAuxiliaryInputConfiguration, IApoAuxiliaryInputRT>(this, iid);
    return own ? own : effect::find_interface(iid);
}

// Settings

HRESULT qel_apo_mfx_aecnr::initialize(const GUID& mode, const endpoint_access& endpoint) {
    parts_.volume.attach(*endpoint.device.Get());
    if (!property_notifications()) {
        // An engine that sends no notifications has no auxiliary input either.
        parts_.volume.listen();
        loopback_.want();
    }
    qel_log(log_level::info, "ul processing mode: %s", signal_processing_mode_name(mode));
    aecnr::settings& tuning = parts_.tuning;
    tuning.set_mode(mode);
    mode_index_ = tuning.mode_index.load();
    tuning.read_all(endpoint);
    const Json::Value tree = aecnr::load_parameter_file(endpoint, main_parameter_file);
    tuning.gain.volume_gain_db = default_volume_gain_db(tree, tuning.gain.volume_gain_db, "MFX");
    return S_OK;
}

void qel_apo_mfx_aecnr::on_property_changed(const PROPERTYKEY& key, property_value value) {
    parts_.tuning.apply_property_change(key, value);
}

// Formats

HRESULT qel_apo_mfx_aecnr::IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                  IAudioMediaType** supported) {
    const HRESULT hr = check_speech_format(opposite, requested, supported);
    return hr == S_OK ? accept_format(requested, supported) : hr;
}

HRESULT qel_apo_mfx_aecnr::IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                   IAudioMediaType** supported) {
    const HRESULT hr = check_speech_format(opposite, requested, supported);
    return hr == S_OK ? accept_and_set_up(requested, supported) : hr;
}

// Speech mode insists on 16 kHz, of an engine that is new enough to convert for it. S_OK when there is no objection.
HRESULT qel_apo_mfx_aecnr::check_speech_format(IAudioMediaType* opposite, IAudioMediaType* requested,
                                               IAudioMediaType** supported) const {
    if (!requested || !supported) return E_POINTER;
    *supported = nullptr;
    if (!parts_.tuning.speech_mode() || !property_notifications()) return S_OK;
    UNCOMPRESSEDAUDIOFORMAT format{};
    if (opposite) {
        if (const HRESULT hr = opposite->GetUncompressedAudioFormat(&format); FAILED(hr)) return hr;
        if (format.fFramesPerSecond != speech_rate) return APOERR_FORMAT_NOT_SUPPORTED;
    }
    if (const HRESULT hr = requested->GetUncompressedAudioFormat(&format); FAILED(hr)) return hr;
    if (format.fFramesPerSecond == speech_rate) return S_OK;
    return propose_format({speech_rate, nearest_channel_count(format.dwSamplesPerFrame)}, supported);
}

void qel_apo_mfx_aecnr::set_up_format(const WAVEFORMATEX& format) {
    qel_log(log_level::info, "[qel_apo_mfx_aecnr::IsOutputFormatSupported] sampling rate: %lu, channels: %d",
            format.nSamplesPerSec, format.nChannels);
    path_.emplace(format_of(format), parts_, endpoint());
}

// The auxiliary input

HRESULT qel_apo_mfx_aecnr::GetDesiredReferenceStreamProperties(APO_REFERENCE_STREAM_PROPERTIES* properties) {
    if (!properties) return E_POINTER;
    *properties = parts_.tuning.reference_stream_mode == 1 ? APO_REFERENCE_STREAM_PROPERTIES_POST_VOLUME_LOOPBACK
                                                           : APO_REFERENCE_STREAM_PROPERTIES_NONE;
    return S_OK;
}

HRESULT qel_apo_mfx_aecnr::IsInputFormatSupported(IAudioMediaType* requested, IAudioMediaType** supported) {
    if (!requested || !supported) return E_POINTER;
    UNCOMPRESSEDAUDIOFORMAT format{};
    const HRESULT hr = is_reference_format(*requested, format);
    if (hr != S_FALSE) return FAILED(hr) ? hr : accept_format(requested, supported);
    const uint32_t channels = format.dwSamplesPerFrame;
    return propose_format({reference_rate, is_reference_channel_count(channels) ? channels : 1}, supported);
}

HRESULT qel_apo_mfx_aecnr::AddAuxiliaryInput(DWORD id, UINT32 size, BYTE* data, APO_CONNECTION_DESCRIPTOR* connection) {
    qel_log(log_level::info, "AddAuxiliaryInput");
    if (!property_notifications()) return APOERR_NUM_CONNECTIONS_INVALID;
    if (const HRESULT hr = check_unlocked(); FAILED(hr)) return hr;
    if (!connection || !connection->pFormat) return E_POINTER;
    UNCOMPRESSEDAUDIOFORMAT format{};
    if (const HRESULT hr = is_reference_format(*connection->pFormat, format); hr != S_OK) {
        return FAILED(hr) ? hr : APOERR_FORMAT_NOT_SUPPORTED;
    }
    if (aux_input_id_ != 0) return APOERR_NUM_CONNECTIONS_INVALID;
    if ((data == nullptr) != (size == 0)) return E_INVALIDARG;
    return guarded([&] {
        const stream_format reference{reference_rate, format.dwSamplesPerFrame};
        parts_.listener.start_reference_dump(reference);
        parts_.reference.connect(reference);
        aux_input_id_ = id;
        reference_channels_ = reference.channels;
        reference_max_frames_ = connection->u32MaxFrameCount;
        log_reference_origin(size, data);
    });
}

HRESULT qel_apo_mfx_aecnr::RemoveAuxiliaryInput(DWORD id) {
    if (const HRESULT hr = check_unlocked(); FAILED(hr)) return hr;
    if (id != aux_input_id_) return APOERR_INVALID_INPUTID;
    aux_input_id_ = 0;
    return S_OK;
}

HRESULT qel_apo_mfx_aecnr::check_unlocked() const {
    return is_locked() ? APOERR_APO_LOCKED : is_initialized() ? S_OK : APOERR_NOT_INITIALIZED;
}

QEL_RT_CODE void qel_apo_mfx_aecnr::AcceptInput(DWORD, const APO_CONNECTION_PROPERTY* input) {
    if (!input || !input->pBuffer) return;
    guarded([&] {
        const uint64_t time_stamp = aecnr::time_stamp_of(*input);
        parts_.reference.mark_started();
        parts_.listener.note_reference(time_stamp);
        const uint32_t frames = reference_frames_of(*input);
        if (input->u32BufferFlags == BUFFER_SILENT)
            return parts_.reference.accept_silence(frames, reference_channels_, time_stamp);
        parts_.reference.accept({reinterpret_cast<const float*>(input->pBuffer), size_t{frames} * reference_channels_},
                                time_stamp);
    });
}

// The buffer holds what the connection said, whatever count the engine gives. An engine that goes on claiming more is
// logged when that begins, not at every delivery.
QEL_RT_CODE uint32_t qel_apo_mfx_aecnr::reference_frames_of(const APO_CONNECTION_PROPERTY& input) {
    const bool overlong = input.u32ValidFrameCount > reference_max_frames_;
    if (reference_overlong_.exchange(overlong) != overlong && overlong) {
        qel_log(log_level::warn, "aux input frame count:%u exceeds buffer size:%u", input.u32ValidFrameCount,
                reference_max_frames_);
    }
    return std::min(input.u32ValidFrameCount, reference_max_frames_);
}

// Commands, on the work queue

void qel_apo_mfx_aecnr::handle_async_command(uint32_t command) {
    switch (command) {
        case flush_dumps_command: return parts_.listener.flush_dumps();
        case poll_properties_command: return poll_effect_properties();
        case start_loopback_command: return loopback_.start_loopback_capture();
        case probe_accelerator_command: return accelerator_.run();
        case dump_algorithm_command: return answer_dump_request();
        case aecnr::clear_voice_activity_command:
            return endpoint().default_store.write(aecnr::vad_status_key, aecnr::no_voice_activity_status);
        default: return fill_slot(command);
    }
}

// A loader that fails leaves its slot empty, and does not hold readiness back. The queues make room for the libraries
// before the slot is filled, and with it no period can yet run them.
void qel_apo_mfx_aecnr::fill_slot(uint32_t command) {
    const auto entry = std::ranges::find(slot_commands, command, &slot_command::command);
    if (entry == std::end(slot_commands)) return;
    library_loader::registry libraries;
    const library_loader loader(parts_.tuning, endpoint(), parts_.volume.master_volume_db(),
                                parts_.listener.apo_profiler());
    if (entry->load) {
        guarded([&] {
            library_loader::registry loaded = (loader.*entry->load)();
            if (loaded) path_->reserve_libraries(*loaded);
            libraries = std::move(loaded);
        });
    }
    parts_.libraries.fill(entry->slot, std::move(libraries));
}

void qel_apo_mfx_aecnr::poll_effect_properties() {
    poll_if_due([this](const endpoint_access& stores) {
        if (const auto disabled = stores.endpoint_store.read(disable_sysfx_key))
            sysfx_enabled_ = disabled->payload == 0;
        parts_.tuning.poll_effect_properties(stores.sysfx_store);
    });
}

// The effect is bypassed until the request is answered, so it is answered even when nothing could be written.
void qel_apo_mfx_aecnr::answer_dump_request() {
    guarded([this] { aecnr::dump_uplink_algo_info(parts_.libraries, dump_slot_, mode_index_); });
    endpoint().volatile_store.write(aecnr::dump_request_key, 0);
    parts_.tuning.dump_request = 0;
    dump_posted_ = false;
}

// The real-time path

QEL_RT_CODE void qel_apo_mfx_aecnr::begin_period(const period& audio) {
    parts_.listener.begin_period(audio, stream().format);
}

QEL_RT_CODE uint32_t qel_apo_mfx_aecnr::handle_period(const period& audio) {
    if (!audio.silent()) return effect::handle_period(audio);
    if (stages_ready()) path_->pass_over(audio.frames);
    std::ranges::fill(audio.output, 0.0f);
    return audio.frames;
}

// The microphones come from the source, through the chain, then to the block pipeline or the noise stage; until the
// libraries are ready, only to the noise stage. Between the two, the period's decision and its upkeep.
QEL_RT_CODE uint32_t qel_apo_mfx_aecnr::process(const period& audio) {
    if (mode_index_ == processing_mode::raw || !stages_ready()) {
        parts_.listener.record_microphones(audio.input);
        return bypass(audio);
    }
    const std::span<float> samples = path_->read_source(audio);
    start_up(audio);
    if (!is_ready()) return path_->process_unready(samples, audio.output);

    attend_to_endpoint(audio);
    path_->decide(audio);
    request_algorithm_dump();
    const auto no_probes_meanwhile = guard_accelerator();
    parts_.libraries.follow_level();
    return path_->process(samples, audio);
}

QEL_RT_CODE void qel_apo_mfx_aecnr::end_period(const period& audio) {
    first_period_ = false;
    if (parts_.tuning.dump_enabled && audio.has_audio()) {
        // A speech recogniser's long periods would overflow the dumps between two of the usual flushes.
        const bool long_period = parts_.tuning.speech_mode() && audio.frames > 5 * stream().format.frames_10ms();
        if (long_period || flush_counter_.tick()) post_async_command(flush_dumps_command);
    }
    parts_.listener.end_period(audio);
}

// The first period is left alone, so that the stream gets going before anything is loaded.
QEL_RT_CODE void qel_apo_mfx_aecnr::start_up(const period& audio) {
    if (!first_period_ && !std::exchange(libraries_requested_, true)) {
        path_->load_channel_libraries(audio.frames);
        for (const slot_command& entry : slot_commands) post_async_command(entry.command);
    }
    if (loopback_.claim_start()) post_async_command(start_loopback_command);
}

QEL_RT_CODE bool qel_apo_mfx_aecnr::is_ready() const {
    return sysfx_enabled() && parts_.tuning.processing_allowed() && parts_.tuning.mode_supported &&
           parts_.libraries.ready() && !loopback_.starting();
}

// Fetches what an older engine does not bring by itself: changed properties and the reference.
QEL_RT_CODE void qel_apo_mfx_aecnr::attend_to_endpoint(const period& audio) {
    if (status_counter_.tick())
        qel_log(log_level::info, "framecount:%u, sampleperframe:%u", audio.frames, audio.channels);
    if (property_notifications()) return;
    if (!parts_.tuning.speech_mode()) post_async_command(poll_properties_command);
    loopback_.read_loopback_capture();
}

// One dump at a time: each waits for the library's turn, so while a library stalls, a dump posted in every period
// would hold another thread of the work queue in every period. The request is cleared before the next may be posted.
QEL_RT_CODE void qel_apo_mfx_aecnr::request_algorithm_dump() {
    if (dump_posted_ || parts_.tuning.dump_request == 0) return;
    dump_posted_ = true;
    dump_slot_ = path_->feature_index();
    if (!post_async_command(dump_algorithm_command)) dump_posted_ = false;
}

// A probe must not take the accelerator from a model that is running on it.
QEL_RT_CODE aecnr::accelerator_probe::guard qel_apo_mfx_aecnr::guard_accelerator() {
    if (!parts_.tuning.gna_probe_enabled) return {};
    aecnr::accelerator_probe::guard held = accelerator_.try_guard();
    if (!held || path_->library_uses_accelerator()) return held;
    accelerator_.mark_requested();
    post_async_command(probe_accelerator_command);
    return {};
}

}  // namespace qel
