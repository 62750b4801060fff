// The status codes that the gain control and the equaliser have in common.
#pragma once

#include <cstdint>

#include "qel/media_interface.h"

namespace qel::status {

inline constexpr int32_t success = 0;
inline constexpr int32_t out_of_memory = 1;
inline constexpr int32_t null_pointer = 2;
inline constexpr int32_t nothing_to_free = 8;
inline constexpr int32_t unnamed_parameter = 9;
inline constexpr int32_t bad_parameter = 10;

// What a set and a get check before they look at the name.
inline int32_t of_parameter_call(const qel_media_param* param, const void* instance) {
    if (!param) return bad_parameter;
    if (!param->name) return unnamed_parameter;
    return instance ? success : null_pointer;
}

}  // namespace qel::status
