// Falls back to a cheaper model when a library is too often too slow: from the accelerator to the processor, and from
// there to 16 kHz. The thread that runs the library records; the real-time thread evaluates.
#pragma once

#include "effects/echo_cancelling/settings.h"
#include "host/lib_registry.h"
#include "platform/locks.h"
#include "runtime/bool_history_window.h"

namespace qel::aecnr {

class watchdog {
public:
    explicit watchdog(const settings& tuning) : settings_(tuning) { slow_calls_.assign(remembered_calls, false); }

    void record(const qel_lib_registry& registry, const qel_signal_processing_intf& library, uint64_t elapsed_ns);

    // True when it changed to the 16 kHz library, for which the pipeline has to start afresh.
    bool evaluate(qel_lib_registry& registry);

private:
    static constexpr uint32_t remembered_calls = 63;

    bool tripped();
    void forget();
    void report(const char* fallback) const;

    const settings& settings_;
    slim_mutex watchdog_lock_;  // Guards the window.
    bool_history_window slow_calls_;
};

}  // namespace qel::aecnr
