// The built-in gain control, which stands in for "qel_gc.dll" behind library interface 1: a digital gain, then a
// soft-knee compressor. Calls on one handle must not overlap; process allocates nothing and never blocks.
//
// Parameters: "gc_digital_gain_dB" (0), "pre_drc_enable" (1; any other value is off) and "pre_drc_thd_db" (-4).
#pragma once

#include "qel/media_interface.h"

namespace qel_builtin_gc {

int32_t qel_get_dll_information(qel_dll_information* information);
int32_t qel_media_intf_alloc(qel_media_handle* handle);
int32_t qel_media_intf_params_set(qel_media_param* param, qel_media_handle* handle);
int32_t qel_media_intf_params_get(qel_media_param* param, qel_media_handle* handle);
// Each input buffer gives the length and the rate of its block; the output buffer must have room for as much.
int32_t qel_media_intf_process(qel_media_buffer* inputs, qel_media_buffer* references, qel_media_buffer* outputs,
                               qel_media_handle* handle);
int32_t qel_media_intf_dealloc(qel_media_handle* handle);

}  // namespace qel_builtin_gc
