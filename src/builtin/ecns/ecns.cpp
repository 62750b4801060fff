#include "builtin/ecns/ecns.h"

#include <new>

#include "builtin/ecns/instance.h"
#include "builtin/parameter_trace.h"

namespace qel_builtin_ecns {
namespace {

using qel::ecns::ecns_instance;
using qel::ecns::ecns_params;
using qel::ecns::parameter;

constexpr qel_dll_information own_information{
    .identification = {4, 0x45000001, 0x20210609, 20000, 11000, 9, 0x4298c706, 1, 24, 16, 15, 5},
    .input_channels = 1,
    .reference_channels = 0,
    .output_channels = 1,
};

ecns_instance* instance_of(const qel_media_handle* handle) {
    return handle ? static_cast<ecns_instance*>(handle->instance) : nullptr;
}

bool has_samples(const qel_media_buffer* buffer) {
    return buffer && buffer->samples;
}

// Makes the checks that setting and reading share, and acts only when all have passed.
status with_parameter(const qel_media_param* param, const qel_media_handle* handle, auto action) {
    if (!param) return unknown_parameter;
    if (!param->name) return null_name;
    ecns_instance* const instance = instance_of(handle);
    if (!instance) return null_argument;
    const parameter* const found = qel::ecns::find_parameter(param->name);
    if (!found) return unknown_parameter;
    action(*found, instance->params());
    return success;
}

}  // namespace

int32_t qel_get_dll_information(qel_dll_information* information) {
    if (!information) return null_argument;
    *information = own_information;
    return success;
}

int32_t qel_media_intf_alloc(qel_media_handle* handle) {
    if (!handle) return null_argument;
    handle->instance = new (std::nothrow) ecns_instance;
    return handle->instance ? success : out_of_memory;
}

int32_t qel_media_intf_params_set(qel_media_param* param, qel_media_handle* handle) {
    return with_parameter(param, handle, [param](const parameter& found, ecns_params& params) {
        found.set(params, param->value);
        qel::trace_set(found.name, param->value);
    });
}

int32_t qel_media_intf_params_get(qel_media_param* param, qel_media_handle* handle) {
    return with_parameter(param, handle, [param](const parameter& found, const ecns_params& params) {
        param->value = found.get(params);
        qel::trace_get(found.name, param->value);
    });
}

int32_t qel_media_intf_process(qel_media_buffer* inputs, qel_media_buffer*, qel_media_buffer* outputs,
                               qel_media_handle* handle) {
    ecns_instance* const instance = instance_of(handle);
    if (!instance || !has_samples(inputs) || !has_samples(outputs)) return null_argument;
    const size_t length = qel::ecns::block_length_at(inputs->sample_rate);
    if (inputs->frame_length < length || outputs->frame_length < length) return short_buffer;
    instance->process({inputs->samples, length}, {outputs->samples, length}, inputs->sample_rate);
    return success;
}

int32_t qel_media_intf_dealloc(qel_media_handle* handle) {
    if (!handle) return null_argument;
    if (!handle->instance) return nothing_to_free;
    delete instance_of(handle);
    handle->instance = nullptr;
    return success;
}

}  // namespace qel_builtin_ecns
