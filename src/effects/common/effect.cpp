#include "effects/common/effect.h"

#include <algorithm>
#include <functional>

#include "effects/common/channel_map.h"
#include "effects/common/signal_processing_modes.h"
#include "params/sample_rates.h"
#include "runtime/clock.h"
#include "runtime/log.h"

namespace qel {
namespace {

constexpr GUID property_store_context = "4D99D9D2-C5DE-4A46-8E6E-6D7307FE73FF"_guid;
constexpr uint64_t poll_interval_100ns = 1'000'000;

void log_text(log_level level, const char* text) {
    if (text) qel_log(level, "%s", text);
}

// The endpoint is the last device of the collection. A collection that answers with no device has none.
HRESULT find_endpoint(IMMDeviceCollection& devices, ComPtr<IMMDevice>& device) {
    UINT count = 0;
    if (const HRESULT hr = devices.GetCount(&count); FAILED(hr)) return hr;
    const HRESULT hr = count == 0 ? E_INVALIDARG : devices.Item(count - 1, &device);
    return SUCCEEDED(hr) && !device ? E_INVALIDARG : hr;
}

template <class Service>
HRESULT query_service(IServiceProvider* provider, const GUID& id, ComPtr<Service>& service) {
    const HRESULT hr = provider ? provider->QueryService(id, __uuidof(Service), &service) : E_INVALIDARG;
    return SUCCEEDED(hr) && !service ? E_NOINTERFACE : hr;
}

bool sysfx_enabled_in(const tuning_store& store) {
    const auto disabled = store.read(disable_sysfx_key);
    return disabled && disabled->payload == 0;
}

std::span<float> samples_of(const APO_CONNECTION_PROPERTY* connection, size_t count) {
    if (!connection) return {};
    return {reinterpret_cast<float*>(connection->pBuffer), count};
}

APO_CONNECTION_PROPERTY* first_connection(UINT32 count, APO_CONNECTION_PROPERTY** connections) {
    return count > 0 && connections && connections[0] && connections[0]->pBuffer ? connections[0] : nullptr;
}

}  // namespace

effect::effect(const effect_class& description)
    : base_processing_object(description.registration), class_(description) {}

IUnknown* effect::find_interface(REFIID iid) {
    if (iid == __uuidof(IUnknown) || iid == class_.registration.iidAPOInterfaceList[0]) {
        return static_cast<async_target*>(this);
    }
    if (iid == __uuidof(IAudioProcessingObjectNotifications) && !class_.is_mode_effect) return nullptr;
    return find_among<IAudioSystemEffects, IAudioSystemEffects2, IAudioSystemEffects3,
                      IAudioProcessingObjectNotifications, IAudioProcessingObjectRT, IAudioProcessingObject,
                      IAudioProcessingObjectConfiguration>(this, iid);
}

endpoint_access effect::endpoint() const {
    const std::lock_guard guard(lock_);
    return endpoint_;
}

bool effect::post_async_command(uint32_t command) noexcept {
    return work_queue_ && work_queue_->post(*this, command);
}

// Initialisation

HRESULT effect::Initialize(UINT32 size, BYTE* record) {
    if (!record) return E_INVALIDARG;
    return guarded([&] {
        endpoint_access access = endpoint();
        GUID mode = AUDIO_SIGNALPROCESSINGMODE_DEFAULT;
        HRESULT hr = take_record(size, record, access, mode);
        if (const std::lock_guard guard(lock_); class_.is_mode_effect) endpoint_ = access;
        if (SUCCEEDED(hr)) hr = initialize(mode, access);
        if (SUCCEEDED(hr)) finish_initialization();
        return hr;
    });
}

// The three records are told apart by their size.
HRESULT effect::take_record(UINT32 size, const BYTE* record, endpoint_access& endpoint, GUID& mode) {
    const auto take_with_mode = [&](const auto* init) {
        mode = init->AudioProcessingMode;
        return take_record(*init, endpoint);
    };
    switch (size) {
        case sizeof(APOInitSystemEffects3):
            return take_with_mode(reinterpret_cast<const APOInitSystemEffects3*>(record));
        case sizeof(APOInitSystemEffects2):
            return take_with_mode(reinterpret_cast<const APOInitSystemEffects2*>(record));
        case sizeof(APOInitSystemEffects):
            return take_record(*reinterpret_cast<const APOInitSystemEffects*>(record), endpoint);
        default: return E_INVALIDARG;
    }
}

HRESULT effect::take_record(const APOInitSystemEffects& record, endpoint_access& endpoint) {
    if (class_.needs_device) return E_INVALIDARG;
    log_text(log_level::info, class_.v1_label);
    endpoint.user_store = tuning_store(record.pAPOSystemEffectsProperties);
    return S_OK;
}

HRESULT effect::take_record(const APOInitSystemEffects2& record, endpoint_access& endpoint) {
    log_text(log_level::info, class_.v2_label);
    property_notifications_ = false;
    endpoint.endpoint_store = tuning_store(record.pAPOEndpointProperties);
    endpoint.sysfx_store = tuning_store(record.pAPOSystemEffectsProperties);
    endpoint.default_store = endpoint.user_store = endpoint.volatile_store = endpoint.sysfx_store;
    if (class_.is_mode_effect && !record.pDeviceCollection) return E_INVALIDARG;
    if (class_.needs_device) {
        if (const HRESULT hr = find_endpoint(*record.pDeviceCollection, endpoint.device); FAILED(hr)) return hr;
    }
    if (class_.reads_sysfx_switch) sysfx_enabled_ = sysfx_enabled_in(endpoint.endpoint_store);
    note_poll_time();
    use_work_queue(0);
    return S_OK;
}

HRESULT effect::take_record(const APOInitSystemEffects3& record, endpoint_access& endpoint) {
    log_text(log_level::info, class_.v3_label);
    property_notifications_ = true;
    if (class_.is_mode_effect) {
        if (!record.pDeviceCollection) return E_INVALIDARG;
        const HRESULT hr = find_endpoint(*record.pDeviceCollection, endpoint.device);
        if (FAILED(hr) && class_.needs_device) return hr;
        if (endpoint.device) open_stores(endpoint);
    }
    return take_services(record.pServiceProvider);
}

void effect::open_stores(endpoint_access& endpoint) const {
    GUID context = property_store_context;
    PROPVARIANT parameter{};
    parameter.vt = VT_CLSID;
    parameter.puuid = &context;
    ComPtr<IAudioSystemEffectsPropertyStore> stores;
    const HRESULT hr =
        endpoint.device->Activate(__uuidof(IAudioSystemEffectsPropertyStore), CLSCTX_ALL, &parameter, &stores);
    if (FAILED(hr) || !stores) {
        return qel_log(log_level::warn, "cannot activate system effect property store (0x%lx)%s", hr,
                       class_.service_line_end);
    }
    const auto open = [&](auto method) {
        ComPtr<IPropertyStore> store;
        std::invoke(method, stores.Get(), STGM_READWRITE, store.GetAddressOf());
        return tuning_store(store.Get());
    };
    endpoint.default_store = open(&IAudioSystemEffectsPropertyStore::OpenDefaultPropertyStore);
    endpoint.user_store = open(&IAudioSystemEffectsPropertyStore::OpenUserPropertyStore);
    endpoint.volatile_store = open(&IAudioSystemEffectsPropertyStore::OpenVolatilePropertyStore);
}

HRESULT effect::take_services(IServiceProvider* provider) {
    const auto failed = [this](HRESULT hr, log_level level, const char* text) {
        if (FAILED(hr)) qel_log(level, "%s%s", text, class_.service_line_end);
        return FAILED(hr);
    };
    HRESULT hr = query_service(provider, SID_AudioProcessingObjectLoggingService, logging_service_);
    failed(hr, log_level::warn, "cannot get logging service");

    ComPtr<IAudioProcessingObjectRTQueueService> queue_service;
    hr = query_service(provider, SID_AudioProcessingObjectRTQueue, queue_service);
    if (failed(hr, log_level::err, "fail to get RT queue service")) return hr;
    DWORD queue_id = 0;
    hr = queue_service->GetRealTimeWorkQueue(&queue_id);
    if (failed(hr, log_level::err, "fail to get RT queue ID")) return hr;
    use_work_queue(queue_id);
    return S_OK;
}

// A second Initialize keeps the first queue: giving it up would discard pending commands, and their references with
// them.
void effect::use_work_queue(DWORD queue_id) {
    if (!work_queue_) work_queue_ = std::make_unique<rt_work_queue>(queue_id);
}

HRESULT effect::take_mode_index(const GUID& mode) {
    const std::optional<processing_mode> index = find_signal_processing_mode(mode).index;
    take(mode_index_, index);
    return index ? S_OK : E_INVALIDARG;
}

void effect::finish_initialization() {
    for (const GUID& id : class_.effects) {
        const std::lock_guard guard(lock_);
        effects_.push_back({id, FALSE, AUDIO_SYSTEMEFFECT_STATE_ON});
    }
    log_text(log_level::trace, class_.done_line);
    if (logging_service_) logging_service_->ApoLog(APO_LOG_LEVEL_INFO, class_.done_milestone);
    set_initialized();
}

// Effects lists

template <class Entry, class Projection>
HRESULT effect::list_effects(Entry** entries, UINT* count, Projection projection) {
    if (!entries || !count) return E_POINTER;
    *entries = nullptr;
    *count = 0;
    const std::lock_guard guard(lock_);
    if (mode_index_ == processing_mode::raw || effects_.empty()) return S_OK;
    return guarded([&] {
        const std::span<Entry> list = allocate_task_array<Entry>(effects_.size());
        std::ranges::transform(effects_, list.begin(), projection);
        *entries = list.data();
        *count = static_cast<UINT>(list.size());
    });
}

HRESULT effect::GetEffectsList(GUID** ids, UINT* count, HANDLE) {
    if (class_.effects_list_label) qel_log(log_level::info, "[%s]", class_.effects_list_label);
    return list_effects(ids, count, &AUDIO_SYSTEMEFFECT::id);
}

HRESULT effect::GetControllableSystemEffectsList(AUDIO_SYSTEMEFFECT** effects, UINT* count, HANDLE) {
    return list_effects(effects, count, std::identity());
}

HRESULT effect::SetAudioSystemEffectState(GUID id, AUDIO_SYSTEMEFFECT_STATE state) {
    if (!class_.keeps_effect_state) return S_OK;
    const std::lock_guard guard(lock_);
    const auto entry = std::ranges::find_if(effects_, [&](const AUDIO_SYSTEMEFFECT& held) { return held.id == id; });
    if (entry == effects_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    entry->state = state;
    return S_OK;
}

// Notifications and polls

HRESULT effect::GetApoNotificationRegistrationInfo(APO_NOTIFICATION_DESCRIPTOR** descriptors, DWORD* count) {
    if (!descriptors || !count) return E_POINTER;
    *descriptors = nullptr;
    *count = 0;
    const ComPtr<IMMDevice> device = endpoint().device;
    if (!device) return E_FAIL;
    return guarded([&] {
        const auto list = allocate_task_array<APO_NOTIFICATION_DESCRIPTOR>(class_.notifications.size());
        std::ranges::transform(class_.notifications, list.begin(), [&](APO_NOTIFICATION_TYPE type) {
            const bool has_context = type == APO_NOTIFICATION_TYPE_SYSTEM_EFFECTS_PROPERTY_CHANGE;
            return APO_NOTIFICATION_DESCRIPTOR{type, ComPtr(device).Detach(),
                                               has_context ? property_store_context : GUID{}};
        });
        *descriptors = list.data();
        *count = static_cast<DWORD>(list.size());
    });
}

void effect::HandleNotification(APO_NOTIFICATION* notification) {
    if (!notification) return;
    guarded([&] {
        if (notification->type == APO_NOTIFICATION_TYPE_ENDPOINT_VOLUME) {
            const AUDIO_VOLUME_NOTIFICATION_DATA* volume = notification->audioEndpointVolumeChange.volume;
            on_volume_changed(volume && volume->bMuted);
        } else if (notification->type == APO_NOTIFICATION_TYPE_ENDPOINT_PROPERTY_CHANGE) {
            const auto& change = notification->audioEndpointPropertyChange;
            if (!same_key(change.propertyKey, disable_sysfx_key)) return;
            sysfx_enabled_ = sysfx_enabled_in(tuning_store(change.propertyStore));
        } else if (notification->type == APO_NOTIFICATION_TYPE_SYSTEM_EFFECTS_PROPERTY_CHANGE) {
            const auto& change = notification->audioSystemEffectsPropertyChange;
            if (change.propertyStoreType < class_.first_store || change.propertyStoreType > class_.last_store) return;
            const auto value = tuning_store(change.propertyStore).read(change.propertyKey);
            if (value) on_property_changed(change.propertyKey, *value);
        }
    });
}

std::optional<endpoint_access> effect::begin_poll() const {
    // Unsigned, so that setting the clock back does not stop the polls.
    if (static_cast<uint64_t>(system_time_100ns() - last_poll_time_) < poll_interval_100ns) return std::nullopt;
    const endpoint_access stores = endpoint();
    if (!stores.endpoint_store) qel_log(log_level::err, "no endpoint property store provided");
    if (!stores.sysfx_store) qel_log(log_level::err, "no system effect property store provided");
    return stores;
}

void effect::note_poll_time() {
    last_poll_time_ = system_time_100ns();
}

// Formats

HRESULT effect::accept_and_set_up(IAudioMediaType* requested, IAudioMediaType** supported) {
    if (!requested || !supported) return E_POINTER;
    const WAVEFORMATEX* wave = requested->GetAudioFormat();
    const std::lock_guard guard(configuration_lock_);
    if (!set_up_format_ && wave && can_set_up(format_of(*wave))) {
        if (SUCCEEDED(guarded([&] { set_up_format(*wave); }))) set_up_format_ = format_of(*wave);
    }
    return accept_format(requested, supported);
}

bool effect::can_set_up(stream_format format) const {
    return supported_sample_rates.contains(format.sample_rate) && format.channels > 0;
}

HRESULT effect::LockForProcess(UINT32 input_count, APO_CONNECTION_DESCRIPTOR** inputs, UINT32 output_count,
                               APO_CONNECTION_DESCRIPTOR** outputs) {
    log_text(log_level::info, class_.lock_label);
    return base_processing_object::LockForProcess(input_count, inputs, output_count, outputs);
}

// The engine may lock another format than the one it asked about first.
void effect::prepare_stream(const locked_stream& stream) noexcept {
    stages_ready_ = stream.format == set_up_format_ && SUCCEEDED(guarded([&] { prepare_stages(stream); }));
}

// The real-time path

QEL_RT_CODE void effect::APOProcess(UINT32 input_count, APO_CONNECTION_PROPERTY** inputs, UINT32 output_count,
                                    APO_CONNECTION_PROPERTY** outputs) {
    const APO_CONNECTION_PROPERTY* const source = first_connection(input_count, inputs);
    APO_CONNECTION_PROPERTY* const sink = first_connection(output_count, outputs);
    if (!source) return;
    // The buffers hold no more than the locked maximum, whatever count the engine gives.
    const uint32_t frames = std::min(source->u32ValidFrameCount, stream().max_frames);
    const uint32_t channels = stream().format.channels;
    const size_t count = size_t{frames} * channels;
    const period audio{*source, sink, samples_of(source, count), samples_of(sink, count), frames, channels};

    // Until the first lock the format is unknown, and no sample can be read or written.
    const bool has_format = channels > 0;
    if (has_format) guarded([&] { begin_period(audio); });
    if (audio.has_audio()) {
        uint32_t valid_frames = 0;
        if (has_format && FAILED(guarded([&] { valid_frames = handle_period(audio); }))) valid_frames = bypass(audio);
        if (sink) {
            sink->u32BufferFlags = source->u32BufferFlags;
            sink->u32ValidFrameCount = valid_frames;
        }
    }
    if (has_format) guarded([&] { end_period(audio); });
}

QEL_RT_CODE uint32_t effect::handle_period(const period& audio) {
    if (!audio.silent()) return audio.has_own_output() ? process(audio) : 0;
    std::ranges::fill(audio.input, 0.0f);
    return audio.frames;
}

QEL_RT_CODE uint32_t effect::bypass(const period& audio) {
    if (audio.sink) apply_channel_map(audio.output, audio.input, audio.channels);
    return audio.frames;
}

}  // namespace qel
