// A stand-in for an outside library of interface 2. It lives in the host's first block of memory, and does its work
// when it is asked for the result, which is when it has both its inputs and its outputs.
#include <cstring>
#include <new>

#include "libraries/instance.h"
#include "qel/comp_interface.h"

using namespace qel::test;

library_control test_library_control;

namespace {

// Made by placement in memory that the host owns, so it is ended by a call of its destructor and
// not by delete. The blocks are kept here because the inputs come with one call and the outputs
// with the next.
struct component : instance {
    library_blocks<float> blocks{};
};

// Static, because the info handed out only points to them. Each request for the info fills them
// anew from the control record.
std::array<qel_comp_data_desc, 3> own_descs;

component& component_of(qel_comp_context* context) {
    return *static_cast<component*>(context->memory[0]);
}

qel_comp_data_desc describe(const char* name, uint32_t channels) {
    return {name, {0, control.sample_size, {}}, {}, channels, control.sample_rate, control.frame_length, 0};
}

// Notes views of the host's buffers and copies no samples. It takes a view for every entry of
// blocks, not for the declared channel count, so the host must pass 3 input, 2 reference and 2
// output buffers.
void take_blocks(std::span<const qel_comp_data_group> groups, const char* name, std::span<std::span<float>> blocks) {
    for (const qel_comp_data_group& group : groups) {
        if (_stricmp(group.name, name) != 0 || group.buffers[0].format.sample_size != sizeof(float)) continue;
        for (size_t i = 0; i < blocks.size(); ++i) {
            blocks[i] = {static_cast<float*>(group.buffers[i].samples), group.buffers[i].frame_length};
        }
    }
}

// Hands the action the parameter's elements in their own type.
template <class Action>
int32_t with_elements(const qel_comp_param& param, Action action) {
    if (param.element_size != 4) return -1;
    switch (param.type) {
        case QEL_COMP_PARAM_INT32: return action(std::span(static_cast<int32_t*>(param.data), param.count));
        case QEL_COMP_PARAM_UINT32: return action(std::span(static_cast<uint32_t*>(param.data), param.count));
        case QEL_COMP_PARAM_FLOAT: return action(std::span(static_cast<float*>(param.data), param.count));
        default: return -1;
    }
}

}  // namespace

int32_t qel_get_comp_info(qel_comp_info* info) {
    own_descs = {describe("input", control.input_channels), describe("reference", control.reference_channels),
                 describe("output", control.output_channels)};
    // With reference channels the list is input and reference, otherwise input alone. This and the
    // last(1) below rely on the order in own_descs.
    const auto inputs = control.input_descs.value_or(std::span(own_descs).first(control.reference_channels ? 2 : 1));
    const auto outputs = control.output_descs.value_or(std::span(own_descs).last(1));
    *info = {{},
             {sizeof(component), control.second_memory_size},
             static_cast<uint32_t>(inputs.size()),
             0,
             inputs.data(),
             static_cast<uint32_t>(outputs.size()),
             0,
             outputs.data()};
    return control.info_status;
}

int32_t qel_comp_alloc(qel_comp_context* context, void* reserved) {
    // A second block must be there exactly when one was asked for: a size of 100 needs a pointer,
    // a size of 0 needs null.
    if (reserved || (context->memory[1] != nullptr) != (control.second_memory_size > 0)) return -1;
    // With a failing status no component is made, so dealloc must not follow.
    if (control.alloc_status == 0) new (context->memory[0]) component;
    return control.alloc_status;
}

int32_t qel_comp_dealloc(qel_comp_context* context) {
    component_of(context).~component();
    return 0;
}

int32_t qel_comp_process(uint64_t group_count, qel_comp_data_group* inputs, qel_comp_context* context) {
    library_blocks<float>& blocks = component_of(context).blocks;
    take_blocks({inputs, group_count}, "input", blocks.inputs);
    take_blocks({inputs, group_count}, "reference", blocks.references);
    blocks.sample_rate = control.sample_rate;
    return control.process_status;
}

int32_t qel_comp_result(uint64_t group_count, qel_comp_data_group* outputs, qel_comp_context* context) {
    component& self = component_of(context);
    take_blocks({outputs, group_count}, "output", self.blocks.outputs);
    // The status from here is dropped, as it is the one that the process call returned. The result
    // has its own, so that a test can fail either alone.
    self.process(self.blocks, control.on_process_float);
    return control.result_status;
}

int32_t qel_comp_params_set(qel_comp_param* param, qel_comp_context* context) {
    return with_elements(*param, [&](auto elements) {
        // All elements are set under the same name, so a later get finds the last one.
        for (const auto element : elements) component_of(context).set(param->name, element);
        return 0;
    });
}

int32_t qel_comp_params_get(qel_comp_param* param, qel_comp_context* context) {
    // Writes only the first element, whatever the count. An unknown name leaves it as it was and
    // returns 1.
    return with_elements(*param, [&](auto elements) { return component_of(context).get(param->name, elements[0]); });
}

int32_t qel_get_interface_version() {
    return 2;
}

int32_t qel_comp_result_info() {
    return 0;
}

int32_t qel_comp_params_info() {
    return 0;
}
