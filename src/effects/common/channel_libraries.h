// One instance of a single-channel library for each channel of a stream. The real-time thread makes them, once, and
// runs them.
#pragma once

#include <memory>
#include <vector>

#include "host/signal_processing.h"

namespace qel {

using channel_libraries = std::vector<std::unique_ptr<qel_signal_processing>>;

// All of them, each handed to `tune`, or none when one does not load.
template <class Tune>
channel_libraries load_channel_libraries(const qel_lib_desc& desc, uint32_t channels, Tune tune) {
    channel_libraries instances;
    while (instances.size() < channels) {
        qel_signal_processing& instance = *instances.emplace_back(std::make_unique<qel_signal_processing>(desc));
        if (!instance.loaded()) return {};
        tune(instance);
    }
    return instances;
}

}  // namespace qel
