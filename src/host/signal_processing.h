// Drives a library of interface 1, which works on 16-bit blocks. The names "VXHR3000.dll" and "qel_gc.dll" select the
// built-in noise suppressor and gain control, and load no file. The threading rules are those of the base class.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "host/signal_processing_intf.h"
#include "qel/media_interface.h"

namespace qel {

class qel_signal_processing final : public qel_signal_processing_intf {
public:
    // Asks for a wrapper that has a name and blocks, but never looks for a library.
    struct placeholder {};

    explicit qel_signal_processing(const qel_lib_desc& desc);
    qel_signal_processing(const qel_lib_desc& desc, placeholder);
    ~qel_signal_processing() override;

    void reset() override;
    void process() override;
    void set_param(const qel_param_entry& entry) override;
    void set_params_from_json(const Json::Value& section) override;
    bool get_param(qel_param_entry& entry) override;

    uint32_t get_input_channels() const override { return handle_.input_channels; }
    uint32_t get_reference_channels() const override { return handle_.reference_channels; }
    uint32_t get_output_channels() const override { return handle_.output_channels; }

    // Sends a value that is none of the tunables.
    void set_param(const char* name, float value);

    // Three input blocks, two reference blocks and one output block exist, whatever the library declared and whether or
    // not it loaded, unless there was no memory for them: then all are empty, and the wrapper is not loaded. Each is
    // frame_length() long and stays where it is.
    std::span<int16_t> input(size_t channel) { return blocks_[channel]; }
    std::span<int16_t> reference(size_t channel) { return blocks_[first_reference + channel]; }
    std::span<int16_t> output() { return blocks_[first_output]; }
    uint32_t frame_length() const { return static_cast<uint32_t>(blocks_[0].size()); }

    // Tells the library to take only so many samples of input 0; never more than the block holds.
    void set_input_frame_length(uint32_t frames);

private:
    struct entry_points {
        decltype(&qel_get_dll_information) get_information;
        decltype(&qel_media_intf_alloc) alloc;
        decltype(&qel_media_intf_params_set) params_set;
        decltype(&qel_media_intf_params_get) params_get;
        decltype(&qel_media_intf_process) process;
        decltype(&qel_media_intf_dealloc) dealloc;
    };

    static constexpr size_t first_reference = QEL_MEDIA_INPUTS;
    static constexpr size_t first_output = first_reference + QEL_MEDIA_REFERENCES;
    static constexpr size_t block_count = first_output + QEL_MEDIA_OUTPUTS;

    bool make_blocks(const qel_lib_desc& desc);
    bool take_built_in();
    bool take_exports();
    bool take_channel_counts();
    void make_instance();

    entry_points library_{};
    qel_media_handle handle_{};
    std::array<std::vector<int16_t>, block_count> blocks_;
    std::array<qel_media_buffer, block_count> buffers_{};
};

}  // namespace qel
