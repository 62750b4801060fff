// The variants of an algorithm library, and the two characters by which their file names differ.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qel {

// One bit of a word of library flags. The bits 1 to 32 name variants that run at 16 kHz.
using lib_feature = uint32_t;

constexpr lib_feature lib_feature_16k_default = 1;
constexpr lib_feature lib_feature_16k_fallback = 16;  // Stands in for a 48 kHz variant that is too slow.
constexpr lib_feature lib_feature_16k_accelerator = 32;
constexpr lib_feature lib_feature_48k_processor = 0x10000;
constexpr lib_feature lib_feature_48k_accelerator = 0x20000;
constexpr lib_feature no_lib_feature = 0xFFFFFFFF;

constexpr std::array<lib_feature, 8> lib_features{
    1, 2, 4, 8, 16, 32, lib_feature_48k_processor, lib_feature_48k_accelerator};

template <size_t count>
struct code_map {
    struct row {
        uint32_t key;
        std::wstring_view code;
    } rows[count];

    // Empty for a key without a row.
    constexpr std::wstring_view find(uint32_t key) const {
        for (const row& candidate : rows) {
            if (candidate.key == key) return candidate.code;
        }
        return {};
    }
};

constexpr code_map<8> lib_flag_codes{{
    {1, L"01"},
    {2, L"02"},
    {4, L"03"},
    {8, L"04"},
    {16, L"06"},
    {32, L"08"},
    {lib_feature_48k_processor, L"05"},
    {lib_feature_48k_accelerator, L"07"},
}};

// Keyed by the endpoint's library variant.
constexpr code_map<3> lib_device_codes{{{0, L"01"}, {1, L"02"}, {2, L"03"}}};

}  // namespace qel
