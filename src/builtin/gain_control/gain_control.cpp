#include "builtin/gain_control/gain_control.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <span>

#include "builtin/gain_control/gc_instance.h"
#include "builtin/status.h"

namespace qel_builtin_gc {
namespace {

namespace status = qel::status;
using qel::gc::gc_instance;

constexpr int32_t status_unknown_mode = 3;
constexpr int32_t status_already_allocated = 7;

constexpr uint32_t mode_idle = 0;

std::atomic<uint32_t> gc_instance_count{0};

gc_instance* instance_of(const qel_media_handle* handle) {
    return handle ? static_cast<gc_instance*>(handle->instance) : nullptr;
}

bool have_samples(const qel_media_buffer* buffers, size_t count) {
    return buffers && std::ranges::all_of(std::span(buffers, count), &qel_media_buffer::samples);
}

int32_t process_channels(gc_instance& instance, size_t channels, qel_media_buffer* inputs, qel_media_buffer* outputs) {
    if (channels > instance.channel_count()) return status::null_pointer;
    if (!have_samples(inputs, channels) || !have_samples(outputs, channels)) return status::null_pointer;
    for (size_t i = 0; i < channels; ++i) {
        const size_t length = inputs[i].frame_length;
        instance.process(i, inputs[i].sample_rate, {inputs[i].samples, length}, {outputs[i].samples, length});
    }
    return status::success;
}

}  // namespace

int32_t qel_get_dll_information(qel_dll_information* information) {
    if (!information) return status::null_pointer;
    *information = {.identification = {4, 0xFFFFFFFF, 0x20241029, 7, 19, 2, 0x704B9841, 1, 24, 16, 14, 5},
                    .input_channels = 1,
                    .reference_channels = 0,
                    .output_channels = 1};
    return status::success;
}

int32_t qel_media_intf_alloc(qel_media_handle* handle) {
    if (!handle) return status::null_pointer;
    if (handle->instance) return status_already_allocated;
    try {
        handle->instance = new gc_instance(handle->input_channels);
    } catch (const std::bad_alloc&) {
        return status::out_of_memory;
    }
    handle->instance_number = static_cast<uint8_t>(++gc_instance_count);
    return status::success;
}

int32_t qel_media_intf_params_set(qel_media_param* param, qel_media_handle* handle) {
    gc_instance* instance = instance_of(handle);
    if (const int32_t refusal = status::of_parameter_call(param, instance)) return refusal;
    if (std::isnan(param->value)) return status::bad_parameter;
    return instance->set(param->name, param->value) ? status::success : status::bad_parameter;
}

int32_t qel_media_intf_params_get(qel_media_param* param, qel_media_handle* handle) {
    const gc_instance* instance = instance_of(handle);
    if (const int32_t refusal = status::of_parameter_call(param, instance)) return refusal;
    const std::optional<float> value = instance->get(param->name);
    if (!value) return status::bad_parameter;
    param->value = *value;
    return status::success;
}

int32_t qel_media_intf_process(qel_media_buffer* inputs, qel_media_buffer*, qel_media_buffer* outputs,
                               qel_media_handle* handle) {
    gc_instance* instance = instance_of(handle);
    if (!instance) return status::null_pointer;
    switch (handle->mode) {
        case mode_idle: return status::success;
        case QEL_MEDIA_MODE_PROCESS: return process_channels(*instance, handle->input_channels, inputs, outputs);
        default: return status_unknown_mode;
    }
}

int32_t qel_media_intf_dealloc(qel_media_handle* handle) {
    if (!handle) return status::null_pointer;
    if (!handle->instance) return status::nothing_to_free;
    delete instance_of(handle);
    handle->instance = nullptr;
    return status::success;
}

}  // namespace qel_builtin_gc
