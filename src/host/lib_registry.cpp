/*
 * Holds descriptors and wrappers in two arrays that share one index, the position of the feature
 * in lib_features. Descriptors are set first, load_all then replaces placeholders with the
 * libraries that load, and switch_lib later moves only the atomic index. The parameter dump asks
 * the current library for whatever the type table lists under the mode and scenario recorded by
 * load_all.
 */
#include "host/lib_registry.h"

#include <algorithm>

#include "host/lib_factory.h"
#include "runtime/clock.h"
#include "runtime/log.h"

namespace qel {
namespace {

// One past the last for an unknown bit.
size_t index_of(lib_feature feature) {
    return std::ranges::find(lib_features, feature) - lib_features.begin();
}

// Takes the entry by value because get_param overwrites it. The type is examined after the call,
// since the library's answer may differ from the type in the table: interface 1 always answers
// with float32.
std::string query(qel_signal_processing_intf& library, qel_param_entry entry) {
    if (!library.get_param(entry)) return "query_failed";
    switch (entry.type) {
        case qel_param_type::int32: return std::to_string(entry.as<int32_t>());
        case qel_param_type::float32: return std::to_string(entry.as<float>());
        default: return "unknown_type";
    }
}

}  // namespace

qel_lib_registry::qel_lib_registry() {
    // Calls the factory once for each slot, so no two slots share a placeholder.
    std::ranges::generate(processors_, create_dummy_signal_processing);
}

void qel_lib_registry::set_lib(lib_feature feature, qel_lib_desc desc) {
    if (const size_t index = index_of(feature); index < descriptors_.size()) descriptors_[index] = std::move(desc);
}

void qel_lib_registry::load_all(processing_mode mode) {
    mode_ = mode;
    scenario_ = processing_scenario::ul_aec_nr;
    // Runs upwards, and each success makes its own index current. If 0 and 2 load but 1 fails, the
    // index ends at 2.
    for (size_t index = 0; index < descriptors_.size(); ++index) {
        if (!descriptors_[index].file_name.empty()) load(index);
    }
    if (current()->loaded()) qel_log(log_level::aenc_dbg, L"lib version: %ls\n", current()->file_name().c_str());
}

void qel_lib_registry::load(size_t index) {
    const uint64_t start_ns = monotonic_ns();
    processor library = create_signal_processing(descriptors_[index]);
    // Leaves before the slot is touched, so the placeholder stays and the current index does not
    // move.
    if (!library->loaded()) return;
    // Two features that name the same file share one key, and the later time replaces the earlier.
    load_times_[library->file_name()] = static_cast<int64_t>(monotonic_ns() - start_ns);
    library->set_feature(lib_features[index]);
    processors_[index] = std::move(library);
    current_.store(index, std::memory_order_relaxed);
}

bool qel_lib_registry::switch_lib(lib_feature feature) {
    const size_t index = index_of(feature);
    // An unknown feature has an index equal to the array's size, which at() turns into the
    // exception.
    if (!processors_.at(index)->loaded()) {
        qel_log(log_level::aenc_dbg, L"lib is not initialized. Current LIB : %ls\n", current()->file_name().c_str());
        return false;
    }
    current_.store(index, std::memory_order_relaxed);
    qel_log(log_level::aenc_dbg, L"switch to lib: %ls\n", processors_[index]->file_name().c_str());
    return true;
}

std::vector<std::string> qel_lib_registry::dump_parameters() const {
    // Taken once, so that a switch during the dump cannot mix the answers of two libraries.
    qel_signal_processing_intf& library = *current();
    std::vector lines{std::string("QEL Mode: ") + mode_name(mode_),
                      std::string("QEL Scenario: ") + scenario_name(scenario_)};
    for (const qel_param_entry& entry : select_param_type_table(mode_, scenario_)) {
        lines.push_back(entry.name + (": " + query(library, entry)));
    }
    return lines;
}

std::vector<qel_param_entry> select_param_type_table(processing_mode mode, processing_scenario scenario) {
    std::vector<qel_param_entry> table;
    for (const param_type_row& row : param_type_tables) {
        if (const auto type = row.type_in(mode, scenario)) table.push_back({row.name, *type});
    }
    return table;
}

}  // namespace qel
