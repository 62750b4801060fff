// GUIDs written as they are printed, and checked when they are compiled. Constants; any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <type_traits>

consteval GUID operator""_guid(const char* text, size_t length) {
    if (length != 36) throw std::invalid_argument("a GUID has 36 characters");
    const auto hex = [text](size_t first, size_t digits) {
        uint32_t value = 0;
        for (const char digit : std::string_view(text + first, digits)) {
            const size_t index = std::string_view("0123456789ABCDEF").find(digit);
            if (index == std::string_view::npos) throw std::invalid_argument("not an upper-case hexadecimal digit");
            value = value << 4 | index;
        }
        return value;
    };
    GUID guid{hex(0, 8), static_cast<uint16_t>(hex(9, 4)), static_cast<uint16_t>(hex(14, 4)), {}};
    for (size_t i = 0; i < 8; ++i) guid.Data4[i] = hex((i < 2 ? 19 : 20) + 2 * i, 2);
    return guid;
}

// Makes __uuidof work for an interface that is declared by hand.
#define QEL_INTERFACE_ID(type, text)             \
    template <>                                  \
    inline const GUID& __mingw_uuidof<type>() {  \
        static constexpr GUID id = text##_guid;  \
        return id;                               \
    }                                            \
    template <>                                  \
    inline const GUID& __mingw_uuidof<type*>() { \
        return __mingw_uuidof<type>();           \
    }                                            \
    static_assert(std::is_base_of_v<IUnknown, type>)
