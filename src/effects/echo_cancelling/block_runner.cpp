#include "effects/echo_cancelling/block_runner.h"

#include "platform/base_processing_object.h"
#include "runtime/log.h"

namespace qel::aecnr {
namespace {

// The planes of a dump, of which an interface-1 library has the first six.
template <class Sample>
std::array<std::span<Sample>, 7> dump_planes(const library_blocks<Sample>& blocks) {
    return {blocks.inputs[0],     blocks.inputs[1],     blocks.inputs[blocks.input_channels == 3 ? 2 : 1],
            blocks.references[0], blocks.references[1], blocks.outputs[0],
            blocks.outputs[1]};
}

}  // namespace

// A pass that has to stop short, to wait for its reference or because the queues moved on, writes none of its timings.
QEL_RT_CODE void block_runner::run(const library_job& job, qel_signal_processing_intf& library) {
    const bool finished =
        visit_blocks(library, [&](const auto& blocks) { return process_frames(job, library, blocks); });
    time_list_profiler* const profiler = diagnostics_.apo_profiler();
    if (finished && profiler) profiler->write(lib_record_);
    lib_record_.lib_timings.clear();
}

template <class Sample>
bool block_runner::process_frames(const library_job& job, qel_signal_processing_intf& library,
                                  const library_blocks<Sample>& blocks) {
    // The dump opens with the block that the library ran when it was loaded.
    if (diagnostics_.dumps() && !std::exchange(first_block_dumped_, true)) dump_block(blocks, library.sample_rate());

    for (uint32_t due = queues_.blocks_due(blocks.key, blocks.frames); due > 0; --due) {
        if (job.registry->current().get() != &library || !queues_.take_block(blocks, job.generation)) return false;
        const uint64_t start_ns = monotonic_ns();
        library.process();
        const uint64_t elapsed_ns = monotonic_ns() - start_ns;

        if (library.kind() == wrapper_kind::interface_2) watchdog_.record(*job.registry, library, elapsed_ns);
        if (diagnostics_.apo_profiler()) note_timing(library, elapsed_ns);
        if (diagnostics_.dumps()) dump_block(blocks, library.sample_rate());
        queues_.put_block(blocks, job.generation);
    }
    return true;
}

void block_runner::note_timing(const qel_signal_processing_intf& library, uint64_t elapsed_ns) {
    const rate_key key = rate_key_of(library);
    lib_record_.tag =
        timing_tag(queues_.oldest_time_stamp(key)) + '_' + std::to_string(reference_.oldest_time_stamp(key));
    lib_record_.lib_name = wstring_to_utf8(library.file_name());
    lib_record_.lib_timings.push_back({elapsed_ns, GetCurrentProcessorNumber()});
}

void block_runner::dump_block(const library_blocks<int16_t>& blocks, uint32_t sample_rate) const {
    const auto planes = dump_planes(blocks);
    if (sample_rate == 16000) diagnostics_.dumps()->sp_recorder.write(std::span(planes).first(6), blocks.frames);
}

void block_runner::dump_block(const library_blocks<float>& blocks, uint32_t sample_rate) const {
    if (sample_rate == 16000) diagnostics_.dumps()->sp_comp_16k_recorder.write(dump_planes(blocks), blocks.frames);
    if (sample_rate == 48000) diagnostics_.dumps()->sp_comp_recorder.write(dump_planes(blocks), blocks.frames);
}

}  // namespace qel::aecnr
