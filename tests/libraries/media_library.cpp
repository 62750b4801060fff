// A stand-in for an outside library of interface 1.
#include "libraries/instance.h"
#include "qel/media_interface.h"

using namespace qel::test;

library_control test_library_control;

// The channel counts are filled in even when a failing status is returned.
int32_t qel_get_dll_information(qel_dll_information* information) {
    *information = {{}, control.input_channels, control.reference_channels, control.output_channels};
    return control.info_status;
}

int32_t qel_media_intf_alloc(qel_media_handle* handle) {
    // A second alloc on the same handle is refused until dealloc has nulled the instance.
    if (handle->mode != QEL_MEDIA_MODE_PROCESS || handle->instance) return -1;
    return make_instance(handle->instance);
}

int32_t qel_media_intf_params_set(qel_media_param* param, qel_media_handle* handle) {
    return instance_at(handle->instance).set(param->name, param->value);
}

int32_t qel_media_intf_params_get(qel_media_param* param, qel_media_handle* handle) {
    return instance_at(handle->instance).get(param->name, param->value);
}

int32_t qel_media_intf_process(qel_media_buffer* inputs, qel_media_buffer* references, qel_media_buffer* outputs,
                               qel_media_handle* handle) {
    // Reads 3 inputs, 2 references and 1 output whatever was declared, so the host must pass
    // arrays of at least that length. The second output stays empty, and the rate is taken from
    // input 0 alone.
    const library_blocks<int16_t> blocks{{block_of(inputs[0]), block_of(inputs[1]), block_of(inputs[2])},
                                         {block_of(references[0]), block_of(references[1])},
                                         {block_of(outputs[0])},
                                         inputs[0].sample_rate};
    return instance_at(handle->instance).process(blocks, control.on_process_int16);
}

// Needs a handle whose alloc succeeded. Afterwards the handle can be used for another alloc.
int32_t qel_media_intf_dealloc(qel_media_handle* handle) {
    return destroy_instance(handle->instance);
}
