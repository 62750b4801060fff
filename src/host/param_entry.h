// One named value on its way to or from an algorithm library.
#pragma once

#include <cstdint>
#include <cstring>

#include "params/param_types.h"

namespace qel {

struct qel_param_entry {
    const char* name;
    qel_param_type type;
    uint32_t count = 1;
    // A single value in the low bytes, as its type represents it; from a count of 2 on, a pointer to 4-byte values.
    uint64_t value = 0;

    template <class T>
    T as() const {
        static_assert(sizeof(T) <= sizeof value);
        T result;
        std::memcpy(&result, &value, sizeof result);
        return result;
    }

    template <class T>
    void store(T new_value) {
        static_assert(sizeof(T) <= sizeof value);
        value = 0;
        std::memcpy(&value, &new_value, sizeof new_value);
    }
};

}  // namespace qel
