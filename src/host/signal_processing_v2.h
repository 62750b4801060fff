// Drives a library of interface 2, which declares its own rate, frame length and sample format. The threading rules
// are those of the base class.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "host/data_groups.h"
#include "host/signal_processing_intf.h"
#include "qel/comp_interface.h"

namespace qel {

class qel_signal_processing_v2 final : public qel_signal_processing_intf {
public:
    // Takes only the file name from the descriptor.
    explicit qel_signal_processing_v2(const qel_lib_desc& desc);
    ~qel_signal_processing_v2() override;

    void reset() override;
    void process() override;
    void set_param(const qel_param_entry& entry) override;
    void set_params_from_json(const Json::Value& section) override;
    bool get_param(qel_param_entry& entry) override;

    uint32_t get_input_channels() const override { return input_.channels; }
    uint32_t get_reference_channels() const override { return reference_.channels; }
    uint32_t get_output_channels() const override { return output_.channels; }

    // Of the input group.
    uint32_t frame_length() const { return input_.frame_length; }

    // A loaded library has three input and two output blocks, each frame_length() long, and two reference blocks if
    // it declared reference channels. Any block that is missing, or is not of that form, is empty.
    std::span<float> input(size_t channel) { return block_of(input_, channel); }
    std::span<float> reference(size_t channel) { return block_of(reference_, channel); }
    std::span<float> output(size_t channel) { return block_of(output_, channel); }

private:
    struct entry_points {
        decltype(&qel_get_comp_info) get_info;
        decltype(&qel_comp_alloc) alloc;
        decltype(&qel_comp_dealloc) dealloc;
        decltype(&qel_comp_process) process;
        decltype(&qel_comp_result) result;
        decltype(&qel_comp_params_set) params_set;
        decltype(&qel_comp_params_get) params_get;
    };

    // The group that has one of the three names.
    struct role {
        const char* name;
        uint32_t buffer_count;
        const data_groups& listed_in;
        uint32_t channels = 0;
        uint32_t frame_length = 0;
        uint32_t sample_size = 0;
        std::span<const qel_comp_buffer> buffers{};
    };

    bool take_exports();
    bool take_info(qel_comp_info& info);
    bool make_groups(const qel_comp_info& info);
    bool add_groups(data_groups& list, const qel_comp_data_desc* descs, uint32_t count);
    role* role_named(const char* name);
    bool has_channels(const role& group) const;
    bool takes_float_blocks() const;
    bool make_memory(const qel_comp_info& info);
    void make_instance();

    bool holds_float_blocks(const role& group) const;
    std::span<float> block_of(const role& group, size_t channel);

    entry_points library_{};
    std::array<std::vector<std::byte>, 2> memory_;
    qel_comp_context context_{};
    data_groups inputs_;
    data_groups outputs_;
    role input_{"input", QEL_COMP_INPUTS, inputs_};
    role reference_{"reference", QEL_COMP_REFERENCES, inputs_};
    role output_{"output", QEL_COMP_OUTPUTS, outputs_};
    // What the last block's calls returned.
    int32_t process_status_ = 0;
    int32_t result_status_ = 0;
};

}  // namespace qel
