/*
 * Runs an interface 1 library through a table of six functions, filled either from a built-in or
 * from a module's exports. Construction makes the blocks, fills the table, checks the declared
 * channel counts and then creates the instance; a step that fails stops the rest. Audio passes
 * through blocks owned here, to which the buffer descriptors point, so the blocks must not be
 * resized after construction. The handle carries the channel counts and the instance, and goes
 * along with each later call into the library.
 */
#include "host/signal_processing.h"

#include <algorithm>
#include <new>
#include <optional>

#include "builtin/ecns/ecns.h"
#include "builtin/gain_control/gain_control.h"
#include "host/ascii_case.h"
#include "host/parameter_section.h"
#include "params/param_ids.h"
#include "runtime/log.h"

namespace qel {
namespace {

// Interface 1 carries only floats. The 32-bit integers lose precision beyond 24 bits: 16777217
// becomes 16777216. A type not listed gives an empty result.
std::optional<float> to_float(const qel_param_entry& entry) {
    switch (entry.type) {
        case qel_param_type::uint8: return entry.as<uint8_t>();
        case qel_param_type::int8: return entry.as<int8_t>();
        case qel_param_type::uint16: return entry.as<uint16_t>();
        case qel_param_type::int16: return entry.as<int16_t>();
        case qel_param_type::uint32: return static_cast<float>(entry.as<uint32_t>());
        case qel_param_type::int32: return static_cast<float>(entry.as<int32_t>());
        case qel_param_type::float32: return entry.as<float>();
        default: return std::nullopt;
    }
}

}  // namespace

qel_signal_processing::qel_signal_processing(const qel_lib_desc& desc, placeholder)
    : qel_signal_processing_intf(wrapper_kind::interface_1, desc.file_name) {
    set_sample_rate(desc.sample_rate);
    make_blocks(desc);
}

// A file of the other interface is told apart even without memory for these blocks, which it would not use.
qel_signal_processing::qel_signal_processing(const qel_lib_desc& desc)
    : qel_signal_processing_intf(wrapper_kind::interface_1, desc.file_name) {
    set_sample_rate(desc.sample_rate);
    const bool has_blocks = make_blocks(desc);
    // The order matters. Built-in names are tried first, so that no file is opened for them, and
    // the channel counts can be asked for only once the table is filled.
    if ((take_built_in() || take_exports()) && has_blocks && take_channel_counts()) make_instance();
}

qel_signal_processing::~qel_signal_processing() {
    // The instance is tested rather than loaded(), so a wrapper that never got one makes no call
    // through a possibly empty table.
    if (handle_.instance) library_.dealloc(&handle_);
}

bool qel_signal_processing::make_blocks(const qel_lib_desc& desc) try {
    const auto frames = static_cast<uint16_t>(desc.frame_length);
    for (size_t i = 0; i < block_count; ++i) {
        // Sized from the narrowed count, so the block and the length told to the library agree.
        blocks_[i].resize(frames);
        buffers_[i] = {blocks_[i].data(), frames, static_cast<uint16_t>(desc.sample_rate), 0};
    }
    return true;
} catch (const std::bad_alloc&) {
    // Drops the blocks made before memory ran out, together with the descriptors that point to
    // them, so the outcome is all blocks or none.
    blocks_ = {};
    buffers_ = {};
    return false;
}

bool qel_signal_processing::take_built_in() {
    if (equal_ignoring_case(file_name(), L"VXHR3000.dll")) {
        namespace ecns = qel_builtin_ecns;
        library_ = {ecns::qel_get_dll_information,   ecns::qel_media_intf_alloc,   ecns::qel_media_intf_params_set,
                    ecns::qel_media_intf_params_get, ecns::qel_media_intf_process, ecns::qel_media_intf_dealloc};
    } else if (equal_ignoring_case(file_name(), L"qel_gc.dll")) {
        namespace gc = qel_builtin_gc;
        library_ = {gc::qel_get_dll_information,   gc::qel_media_intf_alloc,   gc::qel_media_intf_params_set,
                    gc::qel_media_intf_params_get, gc::qel_media_intf_process, gc::qel_media_intf_dealloc};
    }
    // The table starts out null, so this holds only when one of the names matched.
    return library_.process != nullptr;
}

bool qel_signal_processing::take_exports() {
    if (!load_module()) return false;
    take_export("qel_get_dll_information", library_.get_information);
    take_export("qel_media_intf_alloc", library_.alloc);
    take_export("qel_media_intf_params_set", library_.params_set);
    take_export("qel_media_intf_params_get", library_.params_get);
    take_export("qel_media_intf_process", library_.process);
    take_export("qel_media_intf_dealloc", library_.dealloc);
    return !exports_missing();
}

bool qel_signal_processing::take_channel_counts() {
    qel_dll_information information{};
    library_.get_information(&information);
    // Filled apart from the handle, which keeps counts of zero when the declaration does not fit.
    qel_media_handle declared{};
    declared.input_channels = static_cast<uint8_t>(information.input_channels);
    declared.reference_channels = static_cast<uint8_t>(information.reference_channels);
    declared.output_channels = static_cast<uint8_t>(information.output_channels);
    // The groups lie next to each other in one array, so a library with more channels than its
    // group holds would run into the next group or past the end.
    const bool fit = channels_fit("input", declared.input_channels, QEL_MEDIA_INPUTS) &&
                     channels_fit("reference", declared.reference_channels, QEL_MEDIA_REFERENCES) &&
                     channels_fit("output", declared.output_channels, QEL_MEDIA_OUTPUTS);
    if (fit) handle_ = declared;
    return fit;
}

void qel_signal_processing::make_instance() {
    handle_.mode = QEL_MEDIA_MODE_PROCESS;
    // After a reset the handle would otherwise still hold the pointer that dealloc was given.
    handle_.instance = nullptr;
    const int32_t status = library_.alloc(&handle_);
    // A library without state needs no instance, and one that made an instance may return a mere warning.
    note_alloc(status == 0 || handle_.instance, status);
}

// Replaces the instance but keeps the channel counts, the blocks and any shortened input length.
// No parameter is sent again here.
void qel_signal_processing::reset() {
    if (!loaded()) return;
    // Fills in place, since the descriptors point to this storage.
    for (auto& block : blocks_) std::ranges::fill(block, 0);
    library_.dealloc(&handle_);
    make_instance();
}

void qel_signal_processing::process() {
    // Three pointers into one array: inputs start at 0, references at 3 and the output is at 5.
    if (loaded()) library_.process(&buffers_[0], &buffers_[first_reference], &buffers_[first_output], &handle_);
}

void qel_signal_processing::set_param(const qel_param_entry& entry) {
    if (!loaded()) return;
    // Goes on to the overload that takes a name and a float, which makes the call into the
    // library.
    if (const std::optional<float> value = to_float(entry)) return set_param(entry.name, *value);
    qel_log(log_level::err, "Unsupported format for v1\n");
}

void qel_signal_processing::set_param(const char* name, float value) {
    qel_media_param param{name, value, 0};
    if (loaded()) library_.params_set(&param, &handle_);
}

void qel_signal_processing::set_params_from_json(const Json::Value& section) {
    if (!loaded()) return;
    for (const file_parameter& parameter : parameters_of(section, param_id_names)) {
        // An unusable value is left out, and the parameters after it are still sent.
        if (const std::optional<float> value = parameter.as_float()) set_param(parameter.name(), *value);
    }
}

bool qel_signal_processing::get_param(qel_param_entry& entry) {
    qel_media_param param{entry.name, 0.0f, 0};
    // On failure the entry is left as the caller passed it.
    if (!loaded() || library_.params_get(&param, &handle_) != 0) return false;
    // Overrides the type that was asked for, so callers must look at it again before reading the
    // value.
    entry.type = qel_param_type::float32;
    entry.store(param.value);
    return true;
}

void qel_signal_processing::set_input_frame_length(uint32_t frames) {
    // The minimum is taken before narrowing. With blocks of 256, a request for 70000 gives 256,
    // and empty blocks give 0.
    buffers_[0].frame_length = static_cast<uint16_t>(std::min(frames, frame_length()));
}

}  // namespace qel
