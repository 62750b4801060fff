#include "builtin/equaliser/equaliser.h"

#include <cmath>
#include <new>

#include "builtin/equaliser/eq_instance.h"
#include "builtin/parameter_trace.h"
#include "builtin/status.h"

namespace qel_builtin_eq {
namespace {

namespace status = qel::status;
using namespace qel::eq;

constexpr int32_t status_wrong_length = 1;

eq_instance* instance_of(void** handle) {
    return handle ? static_cast<eq_instance*>(*handle) : nullptr;
}

}  // namespace

int32_t qel_eq_lib_alloc(void** handle) {
    if (!handle) return status::null_pointer;
    *handle = new (std::nothrow) eq_instance;
    return *handle ? status::success : status::out_of_memory;
}

int32_t qel_eq_lib_params_set(qel_media_param* param, void** handle) {
    eq_instance* instance = instance_of(handle);
    if (const int32_t refusal = status::of_parameter_call(param, instance)) return refusal;
    const std::optional<parameter> named = find_parameter(param->name);
    if (!named || std::isnan(param->value)) return status::bad_parameter;
    param->value = limit_to_range(named->field, param->value);
    instance->set(*named, param->value);
    qel::trace_set(param->name, param->value);
    return status::success;
}

int32_t qel_eq_lib_params_get(qel_media_param* param, void** handle) {
    const eq_instance* instance = instance_of(handle);
    if (const int32_t refusal = status::of_parameter_call(param, instance)) return refusal;
    const std::optional<parameter> named = find_parameter(param->name);
    if (!named) return status::bad_parameter;
    param->value = instance->get(*named);
    qel::trace_get(param->name, param->value);
    return status::success;
}

int32_t qel_eq_lib_process(qel_media_buffer* input, qel_media_buffer* output, void** handle) {
    eq_instance* instance = instance_of(handle);
    if (!instance || !input || !output || !input->samples || !output->samples) return status::null_pointer;
    // A block does not go where it has no room.
    if (input->frame_length != block_length || output->frame_length < block_length) return status_wrong_length;
    instance->process(sample_block(input->samples, block_length), sample_block(output->samples, block_length));
    return status::success;
}

int32_t qel_eq_lib_dealloc(void** handle) {
    if (!handle) return status::null_pointer;
    if (!*handle) return status::nothing_to_free;
    delete instance_of(handle);
    *handle = nullptr;
    return status::success;
}

int32_t qel_builtin_eq_get_info(qel_dll_information* information) {
    if (!information) return status::null_pointer;
    *information = {.identification = {4, 0, 0x20241029, 7, 19, 3, 0xABCD},
                    .input_channels = 1,
                    .reference_channels = 0,
                    .output_channels = 1};
    return status::success;
}

}  // namespace qel_builtin_eq
