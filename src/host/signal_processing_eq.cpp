/*
 * Runs an equaliser library for one channel, with one input and one output block. Construction
 * loads the module, finds the functions, makes the blocks and creates the instance, and only when
 * all of that succeeds is the wrapper marked as loaded. Until then parameters and audio are
 * ignored. The buffer descriptors point into the two blocks, which must therefore keep their size.
 */
#include "host/signal_processing_eq.h"

#include <new>

#include "builtin/equaliser/equaliser.h"
#include "host/ascii_case.h"
#include "host/parameter_section.h"
#include "host/signal_processing_intf.h"
#include "params/eq_param_ids.h"
#include "platform/module_directory.h"
#include "runtime/log.h"

namespace qel {

qel_signal_processing_eq::qel_signal_processing_eq(const qel_eq_lib_desc& desc)
    : channel_index_(desc.channel_index), module_(load_library(desc.file_name)) {
    // The module is required before the name is examined, so the built-in equaliser needs one too.
    if (!module_) {
        qel_log(log_level::err, "eq load lib failed\n");
    } else if (!take_entry_points(desc.file_name)) {
        qel_log(log_level::err, "eq get function failed\n");
    } else if (make_blocks(desc)) {
        make_instance(desc.file_name);
    }
}

qel_signal_processing_eq::~qel_signal_processing_eq() {
    // Tests the instance and not loaded_, so one left by a failed alloc is also released. This
    // body runs before the members are destroyed, while module_ is still held.
    if (instance_) library_.dealloc(&instance_);
}

bool qel_signal_processing_eq::take_entry_points(const std::wstring& file_name) {
    if (equal_ignoring_case(file_name, L"qel_eq.dll")) {
        namespace eq = qel_builtin_eq;
        library_ = {eq::qel_eq_lib_alloc, eq::qel_eq_lib_params_set, eq::qel_eq_lib_params_get, eq::qel_eq_lib_process,
                    eq::qel_eq_lib_dealloc};
        return true;
    }
    // Stops at the first missing function. The table may then be partly filled, but loaded_ stays
    // false and instance_ null, so nothing is called through it.
    return find_export(module_.get(), "qel_eq_lib_alloc", library_.alloc) &&
           find_export(module_.get(), "qel_eq_lib_params_set", library_.params_set) &&
           find_export(module_.get(), "qel_eq_lib_params_get", library_.params_get) &&
           find_export(module_.get(), "qel_eq_lib_process", library_.process) &&
           find_export(module_.get(), "qel_eq_lib_dealloc", library_.dealloc);
}

bool qel_signal_processing_eq::make_blocks(const qel_eq_lib_desc& desc) try {
    input_block_.resize(desc.frame_length);
    output_block_.resize(desc.frame_length);
    input_buffer_ = {input_block_.data(), desc.frame_length, desc.sample_rate, 0};
    output_buffer_ = {output_block_.data(), desc.frame_length, desc.sample_rate, 0};
    return true;
} catch (const std::bad_alloc&) {
    // Running out of memory leaves the wrapper not loaded, with no line in the log from here.
    return false;
}

void qel_signal_processing_eq::make_instance(const std::wstring& file_name) {
    // Any status but 0 is a failure, even if an instance was made, which is stricter than
    // interface 1.
    if (const int32_t status = library_.alloc(&instance_)) return log_failed_alloc(file_name, status);
    loaded_ = true;
}

void qel_signal_processing_eq::set_params_from_json(const Json::Value& section) {
    if (!loaded_) return;
    for (const file_parameter& parameter : parameters_of(section, eq_param_id_names)) {
        const std::optional<float> value = parameter.as_float();
        if (!value) continue;
        qel_media_param param{parameter.name(), *value, 0};
        // The name and value are passed in a local, which lasts only for this call and the log
        // line.
        library_.params_set(&param, &instance_);
        qel_log(log_level::info, "eq[%d] %s -> %f\n", channel_index_, parameter.name(), param.value);
    }
}

void qel_signal_processing_eq::process() {
    // When not loaded, the output block is left as it was; the input is not copied across.
    if (loaded_) library_.process(&input_buffer_, &output_buffer_, &instance_);
}

}  // namespace qel
