#include "effects/echo_cancelling/capture_path.h"

#include "effects/common/channel_map.h"
#include "runtime/log.h"

namespace qel::aecnr {
namespace {

enum model : uint32_t { cpu_16k = 1, cpu_48k = 2, npu_48k = 3 };

}  // namespace

capture_path::capture_path(stream_format format, shared_parts& parts, const endpoint_access& endpoint)
    : format_(format),
      parts_(parts),
      chain_(format, parts.tuning, parts.volume),
      noise_stage_(format, parts.tuning, parts.volume),
      startup_mute_(format.sample_rate, endpoint.default_store.number(startup_mute_ms_key).value_or(0)),
      gaps_(format.sample_rate),
      pipeline_(format, parts) {
    if (!endpoint.device) return;
    if (auto block = capture_block::open(*endpoint.device.Get())) raw_capture_.emplace(std::move(*block), format);
}

void capture_path::reserve(uint32_t max_frames) {
    work_.resize(size_t{max_frames} * format_.channels);
    pipeline_.reserve(max_frames);
}

// A stage that fails is left out, and must not keep the others from running.
void capture_path::load_channel_libraries(uint32_t period_frames) {
    guarded([this] { noise_stage_.load_ecns_instances(); });
    parts_.libraries.mark_ready(library_slots::ecns_instances_bit);
    guarded([this] { chain_.load_gain_controls(); });
    parts_.libraries.mark_ready(library_slots::gain_controls_bit);
    guarded([this] { chain_.load_equalizers(parts_.owner.endpoint()); });
    gaps_.expect_periods_of(period_frames);
}

QEL_RT_CODE std::span<float> capture_path::read_source(const period& audio) {
    const std::span<float> samples = std::span(work_).first(audio.input.size());
    if (!raw_capture_ || !raw_capture_->read(samples)) copy(audio.input, samples);
    parts_.listener.record_microphones(samples);
    return samples;
}

QEL_RT_CODE uint32_t capture_path::process_unready(std::span<float> samples, std::span<float> output) {
    recorders* const dumps = parts_.listener.dumps();
    pass_over(static_cast<uint32_t>(samples.size() / format_.channels));
    samples = chain_.run_chain_stage(true, samples, dumps);
    return noise_stage_.on() ? noise_stage_.run_ecns_stage(samples, output, dumps) : copy(samples, output);
}

QEL_RT_CODE void capture_path::decide(const period& audio) {
    const uint64_t time_stamp = time_stamp_of(audio.source);
    const decision next = current_decision();
    const uint32_t model_type = parts_.tuning.model_type;
    const bool model_changes = model_type != model_type_applied_ && !next.processing_bypassed;
    if (pipeline_.take_watchdog_switch() || next != applied_ || model_changes) change_configuration(next, time_stamp);
    if (model_changes) change_model(model_type);

    if (parts_.tuning.speech_mode() && gaps_.finds_gap(time_stamp, audio.frames, parts_.reference.partial_frames())) {
        pipeline_.resynchronise();
    }
}

QEL_RT_CODE capture_path::decision capture_path::current_decision() const {
    const settings& tuning = parts_.tuning;
    const uint32_t feature_index = tuning.feature_index();
    const qel_lib_registry* const libraries = parts_.libraries[feature_index];
    const uint32_t gate = tuning.speech_mode() || tuning.lib48_select != 0 ? 1 : tuning.processing_on.load();
    const bool wanted = feature_index != uplink_slot || tuning.speech_mode() ||
                        (tuning.level != 0 && feature_available[level_alone_feature]);
    const bool possible = gate != 0 && libraries && libraries->current()->loaded() && tuning.dump_request == 0;
    return {feature_index, gate, !(wanted && possible), parts_.reference.started()};
}

void capture_path::change_configuration(const decision& next, uint64_t time_stamp) {
    applied_ = next;
    pipeline_.restart(next.feature_index);
    if (parts_.tuning.ecns_enabled) noise_stage_.reset();
    chain_.restart(next.feature_index);
    gaps_.restart(time_stamp);
    qel_log(log_level::info, "ul change feature: %u", next.feature_index);
}

void capture_path::change_model(uint32_t model_type) {
    model_type_applied_ = model_type;
    qel_lib_registry& libraries = *registry();
    const auto announce = [](const char* name) { qel_log(log_level::aenc_dbg, "change model type %s \n", name); };
    if (model_type == npu_48k) {
        announce("48k NPU");
        libraries.switch_lib(lib_feature_48k_accelerator);
    } else if (model_type == cpu_48k) {
        announce("48k CPU");
        libraries.switch_lib(lib_feature_48k_processor);
    } else if (model_type == cpu_16k) {
        announce("16k CPU");
        if (!libraries.switch_lib(lib_feature_16k_default)) libraries.switch_lib(lib_feature_16k_fallback);
    } else {
        // A valid request that has come in meanwhile stands.
        parts_.tuning.model_type.compare_exchange_strong(model_type, 0);
        model_type_applied_ = 0;
    }
}

bool capture_path::library_uses_accelerator() const {
    if (!registry()) return false;
    const lib_feature feature = registry()->current()->feature();
    return feature == lib_feature_16k_accelerator || feature == lib_feature_48k_accelerator;
}

QEL_RT_CODE uint32_t capture_path::process(std::span<float> samples, const period& audio) {
    samples = chain_.run_chain_stage(applied_.processing_bypassed, samples, parts_.listener.dumps());
    if (applied_.processing_bypassed) return process_bypassed(samples, audio.output);
    return pipeline_.process(*registry(), applied_.feature_index, samples, time_stamp_of(audio.source), audio.output);
}

QEL_RT_CODE uint32_t capture_path::process_bypassed(std::span<const float> samples, std::span<float> output) {
    const uint32_t channels = format_.channels;
    const bool suppresses = noise_stage_.on() && !parts_.tuning.speech_mode();
    const uint32_t frames =
        suppresses ? noise_stage_.run_ecns_stage(samples, output, parts_.listener.dumps()) : copy(samples, output);
    output = output.first(size_t{frames} * channels);
    if (suppresses) startup_mute_.apply(output, channels);
    if (parts_.tuning.clear_extra_channels && channels > 2) {
        for (size_t frame = 0; frame < output.size(); frame += channels)
            std::ranges::fill(output.subspan(frame + 2, channels - 2), 0.0f);
    }
    return frames;
}

QEL_RT_CODE uint32_t capture_path::copy(std::span<const float> samples, std::span<float> output) const {
    apply_channel_map(output, samples, format_.channels);
    return static_cast<uint32_t>(samples.size() / format_.channels);
}

}  // namespace qel::aecnr
