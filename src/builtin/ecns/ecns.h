// The built-in noise suppressor, behind library interface 1. It is mono and takes 10 ms a call at 16000, 44100 or
// 48000 Hz. Any thread may call it, but the calls on one handle must not overlap. Only alloc allocates.
#pragma once

#include <cstdint>

#include "qel/media_interface.h"

namespace qel_builtin_ecns {

enum status : int32_t {
    success = 0,
    out_of_memory = 1,
    null_argument = 2,  // Also a handle that holds no instance.
    short_buffer = 3,
    nothing_to_free = 9,
    null_name = 10,
    unknown_parameter = 11,  // Also a missing parameter record.
};

int32_t qel_get_dll_information(qel_dll_information* information);
int32_t qel_media_intf_alloc(qel_media_handle* handle);
int32_t qel_media_intf_params_set(qel_media_param* param, qel_media_handle* handle);
int32_t qel_media_intf_params_get(qel_media_param* param, qel_media_handle* handle);
// The rate is that of the first input. At any rate but the three, the output is 480 samples of silence.
int32_t qel_media_intf_process(qel_media_buffer* inputs, qel_media_buffer* references, qel_media_buffer* outputs,
                               qel_media_handle* handle);
int32_t qel_media_intf_dealloc(qel_media_handle* handle);

}  // namespace qel_builtin_ecns
