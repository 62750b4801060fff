// Runs the current library over the blocks that are queued, and times, records and reports each call. Used by the
// thread that holds the libraries' turn: the worker, or in speech mode the real-time thread.
#pragma once

#include "effects/echo_cancelling/diagnostics.h"
#include "effects/echo_cancelling/library_queues.h"
#include "effects/echo_cancelling/watchdog.h"
#include "effects/echo_cancelling/worker_thread.h"

namespace qel::aecnr {

class block_runner {
public:
    block_runner(library_queues& queues, const reference_input& reference, watchdog& timer, const diagnostics& listener)
        : queues_(queues), reference_(reference), watchdog_(timer), diagnostics_(listener) {}

    // Stops early when the queues restart or the registry moves on to another library.
    void run(const library_job& job, qel_signal_processing_intf& library);

private:
    // False when it stopped before the blocks that were due had all run.
    template <class Sample>
    bool process_frames(const library_job& job, qel_signal_processing_intf& library,
                        const library_blocks<Sample>& blocks);
    void note_timing(const qel_signal_processing_intf& library, uint64_t elapsed_ns);
    void dump_block(const library_blocks<int16_t>& blocks, uint32_t sample_rate) const;
    void dump_block(const library_blocks<float>& blocks, uint32_t sample_rate) const;

    library_queues& queues_;
    const reference_input& reference_;
    watchdog& watchdog_;
    const diagnostics& diagnostics_;
    profiling_record lib_record_;
    bool first_block_dumped_ = false;
};

}  // namespace qel::aecnr
