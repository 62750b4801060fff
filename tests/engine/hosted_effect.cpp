#include "engine/hosted_effect.h"

#include "engine/work_queue.h"

namespace qel::engine {
namespace {

template <class Record>
HRESULT initialize_with(IAudioProcessingObject& object, Record init) {
    init.APOInit.cbSize = sizeof init;
    return object.Initialize(sizeof init, reinterpret_cast<BYTE*>(&init));
}

APO_CONNECTION_DESCRIPTOR describe_connection(IAudioMediaType* type, uint32_t max_frames) {
    return {APO_CONNECTION_BUFFER_TYPE_EXTERNAL, 0, max_frames, type, APO_CONNECTION_DESCRIPTOR_SIGNATURE};
}

APO_CONNECTION_PROPERTY_V2 connect(std::span<const float> buffer, size_t frames, APO_BUFFER_FLAGS flags,
                                   uint64_t time) {
    const auto address = reinterpret_cast<UINT_PTR>(buffer.data());
    return {{address, static_cast<UINT32>(frames), flags, APO_CONNECTION_PROPERTY_V2_SIGNATURE}, time};
}

APO_CONNECTION_PROPERTY plain(const APO_CONNECTION_PROPERTY_V2& longer) {
    APO_CONNECTION_PROPERTY record = longer.property;
    record.u32Signature = APO_CONNECTION_PROPERTY_SIGNATURE;
    return record;
}

}  // namespace

hosted_effect::hosted_effect(const installation& library, REFCLSID clsid, endpoint& device) : device_(device) {
    require(library.factory(clsid)->CreateInstance(nullptr, __uuidof(IAudioProcessingObject), &object_),
            "CreateInstance");
    real_time_ = as<IAudioProcessingObjectRT>();
    input_.emplace(format_.frames_10ms());
    output_.emplace(format_.frames_10ms());
    reference_.emplace(reference_frames_);
}

hosted_effect::hosted_effect(const installation& library, REFCLSID clsid, endpoint& device,
                             const stream_options& options)
    : hosted_effect(library, clsid, device) {
    require(initialize(options.init, options.mode), "Initialize");
    require(negotiate(options.format), "IsOutputFormatSupported");
    if (options.reference_channels) {
        require(add_reference({48000, options.reference_channels}, reference_id, options.reference_frames),
                "AddAuxiliaryInput");
    }
    require(lock(options.format, options.max_frames), "LockForProcess");
}

hosted_effect::~hosted_effect() {
    unlock();
}

HRESULT hosted_effect::initialize(record init, const GUID& mode) {
    init_ = init;
    IPropertyStore* const endpoint_store = device_.endpoint_store.Get();
    IPropertyStore* const effects_store = &device_[store::defaults];
    IMMDeviceCollection* const devices = device_.collection.Get();
    IAudioProcessingObject& object = *object_.Get();
    if (init == record::v1) {
        return initialize_with(object, APOInitSystemEffects{{}, endpoint_store, effects_store, nullptr, devices});
    }
    if (init == record::v2) {
        return initialize_with(
            object, APOInitSystemEffects2{{}, endpoint_store, effects_store, nullptr, devices, 0, 0, mode, FALSE});
    }
    return initialize_with(
        object, APOInitSystemEffects3{{}, endpoint_store, device_.services.Get(), devices, 0, 0, mode, FALSE});
}

HRESULT hosted_effect::negotiate(stream_format format) {
    const auto type = make_com<float_media_type>(format);
    ComPtr<IAudioMediaType> answer;
    const HRESULT hr = object_->IsInputFormatSupported(nullptr, type.Get(), &answer);
    return hr == S_OK ? object_->IsOutputFormatSupported(type.Get(), type.Get(), &answer) : hr;
}

HRESULT hosted_effect::add_reference(stream_format format, DWORD id, uint32_t max_frames) {
    const auto type = make_com<float_media_type>(format);
    APO_CONNECTION_DESCRIPTOR connection = describe_connection(type.Get(), max_frames);
    AcousticEchoCanceller_Reference_Input data{};
    const HRESULT hr = as<IApoAuxiliaryInputConfiguration>()->AddAuxiliaryInput(
        id, sizeof data, reinterpret_cast<BYTE*>(&data), &connection);
    if (FAILED(hr)) return hr;
    reference_channels_ = format.channels;
    reference_frames_ = max_frames;
    reference_.emplace(size_t{max_frames} * format.channels);
    return hr;
}

HRESULT hosted_effect::lock(stream_format format, uint32_t max_frames) {
    if (max_frames == 0) max_frames = format.frames_10ms();
    const auto type = make_com<float_media_type>(format);
    APO_CONNECTION_DESCRIPTOR input = describe_connection(type.Get(), max_frames), output = input;
    APO_CONNECTION_DESCRIPTOR *inputs = &input, *outputs = &output;
    HRESULT hr = E_FAIL;
    observed([&] { hr = as<IAudioProcessingObjectConfiguration>()->LockForProcess(1, &inputs, 1, &outputs); });
    if (FAILED(hr)) return hr;

    format_ = format;
    input_.emplace(max_frames * format.channels);
    output_.emplace(max_frames * format.channels);
    const auto listener = as<IAudioProcessingObjectNotifications>();
    if (listener && init_ == record::v3) device_.subscribe(listener.Get());
    return hr;
}

HRESULT hosted_effect::unlock() {
    device_.unsubscribe(as<IAudioProcessingObjectNotifications>().Get());
    return as<IAudioProcessingObjectConfiguration>()->UnlockForProcess();
}

template <class Call>
void hosted_effect::observed(Call&& call) {
    this_thread_activity() = activity_;
    alarm_.around(call);
    activity_ = this_thread_activity();
}

period_result hosted_effect::call(std::span<const float> input, const period_options& options) {
    const size_t frames = input.size() / format_.channels;
    const std::span<float> in = input_->prepare(input.size());
    const std::span<float> out = options.in_place ? in : output_->prepare(input.size());
    std::ranges::copy(input, in.begin());
    APO_CONNECTION_PROPERTY_V2 source = connect(in, frames + options.extra_frames, options.flags, now_);
    APO_CONNECTION_PROPERTY_V2 sink = connect(out, period_result::untouched, BUFFER_INVALID, 0);
    APO_CONNECTION_PROPERTY *sources = &source.property, *sinks = &sink.property;
    if (options.plain_records) {
        sources = source_record_.place(plain(source));
        sinks = sink_record_.place(plain(sink));
    }

    observed([&] { real_time_->APOProcess(1, &sources, options.has_output, options.has_output ? &sinks : nullptr); });
    now_ += frames * 10'000'000 / format_.sample_rate;
    input_->check();
    output_->check();
    return {sinks->u32BufferFlags, sinks->u32ValidFrameCount, in, out};
}

void hosted_effect::accept_reference(std::span<const float> reference, const delivery_options& options) {
    const size_t frames = reference.size() / reference_channels_;
    if (frames > reference_frames_) throw std::logic_error("the test delivers more reference than the buffer holds");
    const std::span<float> buffer = reference_->prepare(reference.size());
    std::ranges::copy(reference, buffer.begin());
    const auto source = connect(buffer, frames + options.extra_frames, options.flags, now_);
    const APO_CONNECTION_PROPERTY* const record =
        options.plain_record ? source_record_.place(plain(source)) : &source.property;
    const auto auxiliary = as<IApoAuxiliaryInputRT>();
    observed([&] { auxiliary->AcceptInput(reference_id, record); });
}

void hosted_effect::settle() {
    if (std::exchange(commands_drained_, activity_.posted_commands) != activity_.posted_commands) {
        drain_queue(activity_.queue_id);
    }
    wait_until_resting(activity_.worker);
}

samples hosted_effect::process(std::span<const float> input, const period_options& options) {
    const period_result result = [&] {
        const kept_back_work until_the_call_returns;
        return call(input, options);
    }();
    if (result.flags != BUFFER_VALID || result.frames > input.size() / format_.channels) {
        throw std::runtime_error("the effect reported more frames than the period has, or none at all");
    }
    const auto valid = result.output.first(result.frames * format_.channels);
    if (std::ranges::any_of(valid, guarded_buffer::is_poison)) {
        throw std::runtime_error("the effect reported frames that it did not write");
    }
    settle();
    return {valid.begin(), valid.end()};
}

samples hosted_effect::run(std::span<const float> input, uint32_t period_frames) {
    const size_t period = (period_frames ? period_frames : format_.frames_10ms()) * format_.channels;
    samples output;
    for (size_t start = 0; start < input.size(); start += period) {
        const samples valid = process(input.subspan(start, std::min(period, input.size() - start)));
        output.insert(output.end(), valid.begin(), valid.end());
    }
    return output;
}

void hosted_effect::warm_up(int periods) {
    run(samples(periods * format_.frames_10ms() * format_.channels));
}

}  // namespace qel::engine
