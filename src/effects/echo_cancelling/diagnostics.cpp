/*
 * Creates the dumps and timing lists on demand and passes samples and time stamps to them. The
 * stream dumps and two of the timing lists come into being in begin_period, while the reference's
 * dump and list are made by their own calls. The recording and flushing methods only look up what
 * exists, so before creation, or with the setting off, they do nothing.
 */
#include "effects/echo_cancelling/diagnostics.h"

namespace qel::aecnr {

std::string timing_tag(uint64_t time_stamp) {
    return time_text() + '_' + std::to_string(time_stamp);
}

namespace {

// Each channel twice: the suppressors' inputs, then their outputs.
stream_format bypass_format(stream_format stream) {
    // The rate stays as it is: a stereo stream at 48 kHz gives four channels at 48 kHz.
    return {stream.sample_rate, 2 * stream.channels};
}

}  // namespace

// The three sp dumps hold library blocks, so their formats are fixed: 3 inputs + 2 references + 1
// output make 6 channels, and a second output makes 7. For the same reason follow() leaves them
// out.
recorders::recorders(const std::wstring& stamp, stream_format format)
    : before_preprocess_recorder(stamp, L"_before_preprocess.wav", format),
      preprocess_recorder(stamp, L"_preprocess.wav", format),
      sp_recorder(stamp, L"_sp.wav", {16000, 6}),
      sp_comp_16k_recorder(stamp, L"_sp_comp_16k.wav", {16000, 7}),
      sp_comp_recorder(stamp, L"_sp_comp.wav", {48000, 7}),
      bypass_recorder(stamp, L"_byps.wav", bypass_format(format)) {}

// Those that take the locked stream stop when a later lock brings another format.
void recorders::follow(stream_format format) {
    before_preprocess_recorder.follow(format);
    preprocess_recorder.follow(format);
    bypass_recorder.follow(bypass_format(format));
}

void diagnostics::begin_period(const period& audio, stream_format format) {
    if (settings_.profiling_enabled) {
        apo_profiler_.make_once("ul_apo_profiling", instance_stamp_, time_list_kind::library_calls);
        apoproc_profiler_.make_once("ul_apoproc_profiling", instance_stamp_)
            .enter(timing_tag(time_stamp_of(audio.source)));
    }
    if (settings_.dump_enabled) recorders_.make_once(instance_stamp_, format);
    if (recorders* const all = dumps()) all->follow(format);
}

void diagnostics::end_period(const period& audio) {
    call_timing* const timing = apoproc_profiler_.get();
    if (!settings_.profiling_enabled || !timing) return;
    // Closes the entry that begin_period opened, so the two calls must come in pairs. A period
    // without a sink is listed with 0 frames.
    timing->leave("_out: " + std::to_string(audio.sink ? audio.sink->u32ValidFrameCount : 0));
}

void diagnostics::flush_dumps() {
    recorders* const all = dumps();
    if (all) {
        all->sp_recorder.flush();
        all->sp_comp_16k_recorder.flush();
        all->sp_comp_recorder.flush();
        all->before_preprocess_recorder.flush();
        all->preprocess_recorder.flush();
    }
    // Looked up apart from the others, because it is made separately and may exist without them,
    // or they without it.
    if (auto* const reference = reference_recorder_.get()) reference->flush();
    if (all) all->bypass_recorder.flush();
}

void diagnostics::record_microphones(std::span<const float> samples) {
    if (recorders* const all = dumps()) all->before_preprocess_recorder.write_interleaved(samples);
}

// A later auxiliary input of another format stops the dump.
void diagnostics::start_reference_dump(stream_format format) {
    if (settings_.dump_enabled) reference_recorder_.make_once(instance_stamp_, L"_ref.wav", format);
    if (auto* const reference = reference_recorder_.get()) reference->follow(format);
}

void diagnostics::note_reference(uint64_t time_stamp) {
    if (!settings_.profiling_enabled) return;
    ref_profiler_.make_once("ref_profiling", instance_stamp_).note_arrival(timing_tag(time_stamp));
}

void diagnostics::record_reference(std::span<const float> samples) {
    if (auto* const reference = reference_recorder_.get()) reference->write_interleaved(samples);
}

}  // namespace qel::aecnr
