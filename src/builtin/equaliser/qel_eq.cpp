// qel_eq.dll: the built-in equaliser as a library of its own. The host equalises only if a file of this name loads.
#include "builtin/equaliser/equaliser.h"

#include "builtin/equaliser/biquad_cascade.h"

namespace {

// What the equaliser answers for a buffer of the wrong length.
constexpr int32_t status_wrong_length = 1;

}  // namespace

int32_t qel_eq_lib_alloc(void** handle) {
    return qel_builtin_eq::qel_eq_lib_alloc(handle);
}

int32_t qel_eq_lib_params_set(qel_media_param* param, void** handle) {
    return qel_builtin_eq::qel_eq_lib_params_set(param, handle);
}

int32_t qel_eq_lib_params_get(qel_media_param* param, void** handle) {
    return qel_builtin_eq::qel_eq_lib_params_get(param, handle);
}

// The host gives the built-in equaliser an output as long as its input. A caller of the file may not, and a block
// does not go where it has no room.
int32_t qel_eq_lib_process(qel_media_buffer* input, qel_media_buffer* output, void** handle) {
    if (input && output && output->frame_length < qel::eq::block_length) return status_wrong_length;
    return qel_builtin_eq::qel_eq_lib_process(input, output, handle);
}

int32_t qel_eq_lib_dealloc(void** handle) {
    return qel_builtin_eq::qel_eq_lib_dealloc(handle);
}
