// A stand-in for an outside equaliser library.
#include "libraries/instance.h"
#include "qel/eq_interface.h"

using namespace qel::test;

// Has C linkage from its declaration in instance.h.
library_control test_library_control;

int32_t qel_eq_lib_alloc(void** handle) {
    return make_instance(*handle);
}

int32_t qel_eq_lib_params_set(qel_media_param* param, void** handle) {
    return instance_at(*handle).set(param->name, param->value);
}

int32_t qel_eq_lib_params_get(qel_media_param* param, void** handle) {
    return instance_at(*handle).get(param->name, param->value);
}

// There is one input and one output here. The other blocks stay empty, so the copy to the second
// output moves no samples.
int32_t qel_eq_lib_process(qel_media_buffer* input, qel_media_buffer* output, void** handle) {
    const library_blocks<int16_t> blocks{{block_of(*input)}, {}, {block_of(*output)}, input->sample_rate};
    return instance_at(*handle).process(blocks, control.on_process_int16);
}

// Leaves the handle null, whereas a failed alloc leaves it untouched.
int32_t qel_eq_lib_dealloc(void** handle) {
    return destroy_instance(*handle);
}
