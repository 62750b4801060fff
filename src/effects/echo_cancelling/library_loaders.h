// Builds the registries of the echo-cancelling effect: chooses the files, loads them and hands them their parameters.
// It runs on the work queue, and shares nothing with another loader.
#pragma once

#include <memory>

#include "effects/echo_cancelling/settings.h"
#include "host/lib_registry.h"
#include "runtime/time_list_profiler.h"

namespace qel::aecnr {

// Sends the value to every library of the registry.
void set_on_all(const qel_lib_registry& registry, tunable which, float value);

// The level, 0 to 100, as the libraries take it.
inline float level_knob(uint32_t level) {
    return static_cast<float>(level) * 0.01f;
}

class library_loader {
public:
    using registry = std::unique_ptr<qel_lib_registry>;

    // Load times go to the profiler, if there is one.
    library_loader(const settings& tuning, endpoint_access endpoint, float master_volume_db,
                   time_list_profiler* profiler)
        : settings_(tuning), endpoint_(std::move(endpoint)), master_volume_db_(master_volume_db), profiler_(profiler) {}

    // Each gives null when the settings ask for nothing.
    registry load_uplink_libraries() const;
    registry load_second_chain_libraries() const;
    registry load_talk_analysis_library() const;
    registry load_aec_nr_48k_library() const;

private:
    registry load_speech_library(const Json::Value& tree) const;
    registry load_48k_library(uint32_t flag, const wchar_t* file_name, processing_scenario scenario) const;
    registry load_variants(registry libraries, const Json::Value& tree) const;

    template <class Tune>
    registry load(registry libraries, const Json::Value& tree, processing_scenario scenario, Tune tune) const;
    void send_gain(const qel_lib_registry& libraries) const;

    const settings& settings_;
    const endpoint_access endpoint_;
    const float master_volume_db_;
    time_list_profiler* const profiler_;
};

}  // namespace qel::aecnr
