#include "host/signal_processing_v2.h"

#include <optional>
#include <utility>

#include "host/ascii_case.h"
#include "host/parameter_section.h"
#include "params/param_ids.h"
#include "runtime/log.h"

namespace qel {
namespace {

std::optional<uint32_t> record_type_of(qel_param_type type) {
    switch (type) {
        case qel_param_type::int32: return QEL_COMP_PARAM_INT32;
        case qel_param_type::uint32: return QEL_COMP_PARAM_UINT32;
        case qel_param_type::float32: return QEL_COMP_PARAM_FLOAT;
        default: return std::nullopt;
    }
}

// The record points into the entry, or at the entry's array.
std::optional<qel_comp_param> record_of(qel_param_entry& entry) {
    const std::optional<uint32_t> type = record_type_of(entry.type);
    if (!type) return std::nullopt;
    void* const data = entry.count > 1 ? entry.as<void*>() : &entry.value;
    return qel_comp_param{entry.name, *type, sizeof(uint32_t), {}, entry.count, 0, data};
}

template <class T>
std::optional<qel_param_entry> entry_of(const char* name, qel_param_type type, std::optional<T> value) {
    if (!value) return std::nullopt;
    qel_param_entry entry{name, type};
    entry.store(*value);
    return entry;
}

std::optional<qel_param_entry> entry_of(const file_parameter& parameter) {
    const std::string type = parameter.type();
    const char* const name = parameter.name();
    if (equal_ignoring_case(type, "FLOAT")) return entry_of(name, qel_param_type::float32, parameter.as_float());
    if (equal_ignoring_case(type, "INT")) return entry_of(name, qel_param_type::int32, parameter.as_int());
    return std::nullopt;
}

// A library that fails at every block is logged as the failure begins or changes, not again at each block.
bool newly_failed(int32_t& last_status, int32_t status) {
    return std::exchange(last_status, status) != status && status != 0;
}

}  // namespace

qel_signal_processing_v2::qel_signal_processing_v2(const qel_lib_desc& desc)
    : qel_signal_processing_intf(wrapper_kind::interface_2, desc.file_name) {
    qel_comp_info info{};
    if (take_exports() && take_info(info) && make_groups(info) && takes_float_blocks() && make_memory(info)) {
        make_instance();
    }
}

qel_signal_processing_v2::~qel_signal_processing_v2() {
    if (loaded()) library_.dealloc(&context_);
}

bool qel_signal_processing_v2::take_exports() {
    if (!load_module()) return false;
    take_export("qel_get_comp_info", library_.get_info);
    take_export("qel_comp_alloc", library_.alloc);
    take_export("qel_comp_dealloc", library_.dealloc);
    take_export("qel_comp_process", library_.process);
    take_export("qel_comp_result", library_.result);
    take_export("qel_comp_params_set", library_.params_set);
    take_export("qel_comp_params_get", library_.params_get);
    for (const char* name : {"qel_get_interface_version", "qel_comp_result_info", "qel_comp_params_info"}) {
        void (*never_called)() = nullptr;
        take_export(name, never_called);
    }
    return !exports_missing();
}

bool qel_signal_processing_v2::take_info(qel_comp_info& info) {
    if (library_.get_info(&info) == 0) return true;
    qel_log(log_level::err, L"Failed to get info for lib: %ls\n", file_name().c_str());
    return false;
}

// The sizes of the blocks and of the memory are the library's, and may be beyond what can be had. Only the memory's
// are reported.
bool qel_signal_processing_v2::make_groups(const qel_comp_info& info) try {
    return add_groups(inputs_, info.inputs, info.input_count) &&
           add_groups(outputs_, info.outputs, info.output_count) && has_channels(input_) && has_channels(output_);
} catch (const std::exception&) {
    return false;
}

bool qel_signal_processing_v2::add_groups(data_groups& list, const qel_comp_data_desc* descs, uint32_t count) {
    for (const qel_comp_data_desc& desc : std::span(descs, descs ? count : 0)) {
        role* const group = role_named(desc.name);
        if (!group) continue;
        if (!channels_fit(group->name, desc.channels, group->buffer_count)) return false;
        const auto buffers = list.add(desc, group->buffer_count);
        // A group in the wrong list is handed to the library there, but carries no audio.
        if (&list != &group->listed_in) continue;
        group->channels = desc.channels;
        group->frame_length = desc.frame_length;
        group->sample_size = desc.format.sample_size;
        group->buffers = buffers;
        if (group == &input_) set_sample_rate(desc.sample_rate);
    }
    return true;
}

qel_signal_processing_v2::role* qel_signal_processing_v2::role_named(const char* name) {
    for (role* group : {&input_, &reference_, &output_}) {
        if (name && equal_ignoring_case(name, group->name)) return group;
    }
    return nullptr;
}

bool qel_signal_processing_v2::has_channels(const role& group) const {
    if (group.channels > 0) return true;
    qel_log(log_level::err, L"[%ls] declares no %s channel\n", file_name().c_str(), group.name);
    return false;
}

// The effects move audio as floats, in blocks of one length, which is not 0, for every group with channels.
bool qel_signal_processing_v2::takes_float_blocks() const {
    if (holds_float_blocks(input_) && holds_float_blocks(output_) &&
        (reference_.channels == 0 || holds_float_blocks(reference_))) {
        return true;
    }
    qel_log(log_level::err, L"[%ls] does not take blocks of float samples, use dummy function\n", file_name().c_str());
    return false;
}

bool qel_signal_processing_v2::make_memory(const qel_comp_info& info) try {
    for (size_t i = 0; i < memory_.size(); ++i) {
        memory_[i].resize(info.memory_size[i]);
        context_.memory[i] = memory_[i].empty() ? nullptr : memory_[i].data();
    }
    return true;
} catch (const std::exception&) {
    qel_log(log_level::err, L"Buffer bad_alloc for lib: %ls\n", file_name().c_str());
    return false;
}

void qel_signal_processing_v2::make_instance() {
    const int32_t status = library_.alloc(&context_, nullptr);
    note_alloc(status == 0, status);
}

void qel_signal_processing_v2::reset() {
    if (!loaded()) return;
    inputs_.zero();
    outputs_.zero();
    library_.dealloc(&context_);
    make_instance();
}

void qel_signal_processing_v2::process() {
    if (!loaded()) return;
    const auto inputs = inputs_.groups(), outputs = outputs_.groups();
    if (const int32_t status = library_.process(inputs.size(), inputs.data(), &context_);
        newly_failed(process_status_, status)) {
        qel_log(log_level::err, "Failed to process (%d), input_data_group.size(): %zu\n", status, inputs.size());
    }
    if (const int32_t status = library_.result(outputs.size(), outputs.data(), &context_);
        newly_failed(result_status_, status)) {
        qel_log(log_level::err, "Failed to result (%d), output_data_group.size(): %zu\n", status, outputs.size());
    }
}

void qel_signal_processing_v2::set_param(const qel_param_entry& entry) {
    if (!loaded()) return;
    qel_param_entry copy = entry;  // The library is free to write through the record.
    if (std::optional<qel_comp_param> record = record_of(copy)) {
        library_.params_set(&*record, &context_);
    } else {
        qel_log(log_level::err, "Unsupported param type\n");
    }
}

void qel_signal_processing_v2::set_params_from_json(const Json::Value& section) {
    if (!loaded()) return;
    for (const file_parameter& parameter : parameters_of(section, param_id_names)) {
        if (const std::optional<qel_param_entry> entry = entry_of(parameter)) set_param(*entry);
    }
}

bool qel_signal_processing_v2::get_param(qel_param_entry& entry) {
    std::optional<qel_comp_param> record = record_of(entry);
    return loaded() && record && library_.params_get(&*record, &context_) == 0;
}

bool qel_signal_processing_v2::holds_float_blocks(const role& group) const {
    return group.sample_size == sizeof(float) && group.frame_length > 0 && group.frame_length == frame_length();
}

std::span<float> qel_signal_processing_v2::block_of(const role& group, size_t channel) {
    if (!holds_float_blocks(group)) return {};
    return {static_cast<float*>(group.buffers[channel].samples), group.frame_length};
}

}  // namespace qel
