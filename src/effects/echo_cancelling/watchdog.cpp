#include "effects/echo_cancelling/watchdog.h"

#include "platform/base_processing_object.h"
#include "runtime/log.h"

namespace qel::aecnr {

void watchdog::record(const qel_lib_registry& registry, const qel_signal_processing_intf& library,
                      uint64_t elapsed_ns) {
    const std::lock_guard guard(watchdog_lock_);
    // The last call of a library that has just been replaced is not held against its successor.
    if (registry.current().get() != &library) return;
    slow_calls_.push(elapsed_ns > uint64_t{settings_.watchdog_threshold_ms} * 1'000'000);
}

QEL_RT_CODE bool watchdog::evaluate(qel_lib_registry& registry) {
    if (!tripped()) return false;
    const lib_feature feature = registry.current()->feature();
    if (feature == lib_feature_48k_accelerator) {
        registry.switch_lib(lib_feature_48k_processor);
        report("CPU");
    } else if (feature == lib_feature_48k_processor) {
        if (!registry.switch_lib(lib_feature_16k_fallback)) return false;
        report("16k lib");
    }
    forget();
    return feature == lib_feature_48k_processor;
}

QEL_RT_CODE bool watchdog::tripped() {
    const std::lock_guard guard(watchdog_lock_);
    return slow_calls_.count_true() > settings_.watchdog_count;
}

void watchdog::forget() {
    const std::lock_guard guard(watchdog_lock_);
    slow_calls_.reset();
}

void watchdog::report(const char* fallback) const {
    qel_log(log_level::info, "UL Processing time over %ums for %u times, switch to %s\n",
            settings_.watchdog_threshold_ms.load(), settings_.watchdog_count.load(), fallback);
}

}  // namespace qel::aecnr
