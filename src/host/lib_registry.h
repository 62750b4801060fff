// The libraries of one processing chain, one for each feature bit, and which of them the effect runs.
//
// One thread configures and loads a registry before it is shared. From then on only the choice of the current library
// changes, and any thread may call current and switch_lib, which neither lock nor allocate.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/signal_processing_intf.h"
#include "params/lib_codes.h"
#include "params/param_types.h"
#include "params/processing_modes.h"

namespace qel {

class qel_lib_registry {
public:
    using processor = std::shared_ptr<qel_signal_processing_intf>;

    // Every bit starts with a placeholder, and that of bit 1 is current.
    qel_lib_registry();

    // Ignores a bit that is none of lib_features.
    void set_lib(lib_feature feature, qel_lib_desc desc);

    // Loads what is configured. One that fails, or that audio cannot go through, leaves its placeholder. The highest
    // bit that loaded becomes current, since the lower ones are what a slow library falls back to.
    void load_all(processing_mode mode);

    // In the order of lib_features, placeholders included. None is null.
    std::span<const processor> processors() const { return processors_; }
    const processor& current() const { return processors_[current_.load(std::memory_order_relaxed)]; }

    // Refuses a library that is not loaded. A bit that is none of lib_features throws std::out_of_range.
    bool switch_lib(lib_feature feature);

    // How many nanoseconds each loaded library took, by file name.
    const std::map<std::wstring, int64_t>& load_times() const { return load_times_; }

    // The mode, the scenario and what the current library answers for each of their parameters, a line each. This calls
    // into the library.
    std::vector<std::string> dump_parameters() const;

private:
    void load(size_t index);

    std::array<qel_lib_desc, lib_features.size()> descriptors_{};
    std::array<processor, lib_features.size()> processors_;
    std::atomic<size_t> current_ = 0;
    std::map<std::wstring, int64_t> load_times_;
    processing_mode mode_ = processing_mode::default_mode;
    processing_scenario scenario_ = processing_scenario::dl_nr;
};

// The parameters that can be queried in a mode and scenario, in the order of their names; none for most pairs.
std::vector<qel_param_entry> select_param_type_table(processing_mode mode, processing_scenario scenario);

}  // namespace qel
