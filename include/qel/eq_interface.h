/* The equaliser interface: a library that filters one channel in blocks of 16-bit samples.
 *
 * A library exports the five functions below by name. Each is given the address of the host's instance pointer and
 * returns 0 for success. The threading rules and the records are those of interface 1. */
#ifndef QEL_EQ_INTERFACE_H
#define QEL_EQ_INTERFACE_H

#include "qel/media_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t qel_eq_lib_alloc(void** handle);
int32_t qel_eq_lib_params_set(qel_media_param* param, void** handle);
int32_t qel_eq_lib_params_get(qel_media_param* param, void** handle);
int32_t qel_eq_lib_process(qel_media_buffer* input, qel_media_buffer* output, void** handle);
int32_t qel_eq_lib_dealloc(void** handle);

#ifdef __cplusplus
}
#endif

#endif
