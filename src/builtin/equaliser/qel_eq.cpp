// qel_eq.dll: the built-in equaliser as a library of its own. The host equalises only if a file of this name loads.
#include "builtin/equaliser/equaliser.h"

int32_t qel_eq_lib_alloc(void** handle) {
    return qel_builtin_eq::qel_eq_lib_alloc(handle);
}

int32_t qel_eq_lib_params_set(qel_media_param* param, void** handle) {
    return qel_builtin_eq::qel_eq_lib_params_set(param, handle);
}

int32_t qel_eq_lib_params_get(qel_media_param* param, void** handle) {
    return qel_builtin_eq::qel_eq_lib_params_get(param, handle);
}

int32_t qel_eq_lib_process(qel_media_buffer* input, qel_media_buffer* output, void** handle) {
    return qel_builtin_eq::qel_eq_lib_process(input, output, handle);
}

int32_t qel_eq_lib_dealloc(void** handle) {
    return qel_builtin_eq::qel_eq_lib_dealloc(handle);
}
