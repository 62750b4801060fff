// The built-in equaliser, which stands in for "qel_eq.dll" behind the equaliser interface: eight bands in series for
// one channel at 48 kHz. Calls on one handle must not overlap; process allocates nothing and never blocks.
//
// Band N, from 1 to 8, has the parameters "filterN_type", "dbGainN", "center_freqN" and "QN".
#pragma once

#include "qel/eq_interface.h"

namespace qel_builtin_eq {

int32_t qel_eq_lib_alloc(void** handle);
// Limits the value to its range, writes back what was taken, and clears the memory of every band.
int32_t qel_eq_lib_params_set(qel_media_param* param, void** handle);
int32_t qel_eq_lib_params_get(qel_media_param* param, void** handle);
// Takes blocks of 480 samples only. The output buffer must have room for as many, and may be the input.
int32_t qel_eq_lib_process(qel_media_buffer* input, qel_media_buffer* output, void** handle);
int32_t qel_eq_lib_dealloc(void** handle);

// The equaliser's identification, which is no part of the equaliser interface.
int32_t qel_builtin_eq_get_info(qel_dll_information* information);

}  // namespace qel_builtin_eq
