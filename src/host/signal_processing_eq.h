// Drives an equaliser library for one channel. The name "qel_eq.dll" selects the built-in equaliser, provided that a
// file of that name loads: removing the file switches the equaliser off. One thread at a time calls a wrapper.
#pragma once

#include <json/forwards.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "qel/eq_interface.h"

namespace qel {

struct qel_eq_lib_desc {
    std::wstring file_name;
    uint16_t sample_rate;
    uint16_t frame_length;
    uint8_t channel_index;  // For the log.
};

class qel_signal_processing_eq {
public:
    explicit qel_signal_processing_eq(const qel_eq_lib_desc& desc);
    ~qel_signal_processing_eq();

    bool loaded() const { return loaded_; }

    // Sends every parameter of a microphone's section of an equaliser file. Like process, it does nothing unless
    // loaded.
    void set_params_from_json(const Json::Value& section);

    // Filters the input block into the output block, and allocates nothing.
    void process();

    // While loaded, each has the descriptor's frame length, and stays where it is.
    std::span<int16_t> input() { return input_block_; }
    std::span<int16_t> output() { return output_block_; }

private:
    struct entry_points {
        decltype(&qel_eq_lib_alloc) alloc;
        decltype(&qel_eq_lib_params_set) params_set;
        decltype(&qel_eq_lib_params_get) params_get;
        decltype(&qel_eq_lib_process) process;
        decltype(&qel_eq_lib_dealloc) dealloc;
    };

    bool take_entry_points(const std::wstring& file_name);
    bool make_blocks(const qel_eq_lib_desc& desc);
    void make_instance(const std::wstring& file_name);

    const uint8_t channel_index_;
    std::vector<int16_t> input_block_;
    std::vector<int16_t> output_block_;
    qel_media_buffer input_buffer_{};
    qel_media_buffer output_buffer_{};
    unique_module module_;
    entry_points library_{};
    void* instance_ = nullptr;
    bool loaded_ = false;
};

}  // namespace qel
