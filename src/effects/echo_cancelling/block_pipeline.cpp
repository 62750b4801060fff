#include "effects/echo_cancelling/block_pipeline.h"

#include "effects/echo_cancelling/library_loaders.h"
#include "params/param_names.h"
#include "runtime/log.h"

namespace qel::aecnr {
namespace {

// The library first runs in the third period, when the queues hold more than one block.
constexpr uint32_t warmup_periods = 2;

}  // namespace

block_pipeline::block_pipeline(stream_format format, shared_parts& parts)
    : format_(format),
      parts_(parts),
      queues_(format, parts.tuning.mic_indices(format.channels),
              parts.tuning.speech_mode() ? backlog::speech : backlog::call, parts.reference),
      watchdog_(parts.tuning),
      runner_(queues_, parts.reference, watchdog_, parts.listener) {}

// The worker then stops after the block that it is in, however many are queued.
block_pipeline::~block_pipeline() {
    queues_.restart();
}

void block_pipeline::reserve_libraries(const qel_lib_registry& registry) {
    for (const qel_lib_registry::processor& library : registry.processors()) {
        if (!library->loaded()) continue;
        visit_blocks(*library, [this](const auto& blocks) { queues_.reserve_blocks(blocks.frames); });
    }
}

void block_pipeline::restart(uint32_t feature_index) {
    queues_.restart();
    warmup_count_ = 0;
    frames_passed_over_ = 0;
    if (forms_beams(feature_index)) return;
    vad_status_ = no_voice_activity_status;
    parts_.owner.post_async_command(clear_voice_activity_command);
}

void block_pipeline::resynchronise() {
    parts_.reference.clear();
    warmup_count_ = 0;
    frames_passed_over_ = 0;
}

QEL_RT_CODE uint32_t block_pipeline::process(qel_lib_registry& registry, uint32_t feature_index,
                                             std::span<const float> input, uint64_t time_stamp,
                                             std::span<float> output) {
    drop_passed_over_reference(input.size() / format_.channels);
    queues_.feed(input, time_stamp, rate_key_of(*registry.current()));
    start_library({&registry, feature_index, queues_.generation()});
    const uint32_t frames = queues_.drain(output);
    if (watchdog_.evaluate(registry)) watchdog_switched_ = true;
    return frames;
}

// What arrived while the microphones were passed over would otherwise come after its own echo from now on, and nothing
// would be cancelled.
QEL_RT_CODE void block_pipeline::drop_passed_over_reference(uint64_t period_frames) {
    const uint64_t arrived = uint64_t{parts_.reference.take_arrived_blocks()} * format_.frames_10ms();
    const uint64_t surplus =
        std::min(std::exchange(frames_passed_over_, 0), arrived - std::min(arrived, period_frames));
    if (surplus > 0) parts_.reference.skip(surplus, format_.sample_rate);
}

QEL_RT_CODE void block_pipeline::start_library(const library_job& job) {
    const bool runs_inline = parts_.tuning.speech_mode();
    if (!runs_inline && !worker_) {
        worker_.emplace(parts_.tuning.worker_affinity, [this](const library_job& next) { run_on_worker(next); });
    }
    if (warmup_count_ < warmup_periods) {
        ++warmup_count_;
    } else if (!runs_inline) {
        worker_->hand_over(job);
    } else if (const library_slots::turn held = parts_.libraries.try_turn()) {
        // Without the turn, which an algorithm dump has then, the samples wait for the next period.
        runner_.run(job, *job.registry->current());
    }
}

void block_pipeline::run_on_worker(const library_job& job) {
    const library_slots::turn held = parts_.libraries.wait_for_turn();
    qel_signal_processing_intf& library = *job.registry->current();
    parts_.libraries.send_pending_level(held);
    follow_gain(*job.registry, library);
    runner_.run(job, library);
    if (forms_beams(job.feature_index)) publish_voice_activity(library);
}

void block_pipeline::follow_gain(const qel_lib_registry& registry, const qel_signal_processing_intf& library) const {
    if (!parts_.tuning.gain.wanted()) return;
    const float gain_db = parts_.tuning.gain.gain_db(parts_.volume.master_volume_db());
    if (library.tunable_entry(tunable::gc_digital_gain_db).as<float>() == gain_db) return;
    set_on_all(registry, tunable::gc_digital_gain_db, gain_db);
}

void block_pipeline::publish_voice_activity(qel_signal_processing_intf& library) {
    qel_param_entry entry{param_bf_vad, qel_param_type::int32};
    if (!library.get_param(entry)) return;
    const int32_t status = entry.as<int32_t>();
    if (vad_status_.exchange(status) == status) return;
    parts_.owner.endpoint().default_store.write(vad_status_key, status);
    qel_log(log_level::info, "VAD status: %d\n", status);
}

}  // namespace qel::aecnr
