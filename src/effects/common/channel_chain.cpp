#include "effects/common/channel_chain.h"

#include "effects/common/channel_map.h"
#include "platform/base_processing_object.h"
#include "runtime/sample_converters.h"

namespace qel {

channel_chain::channel_chain(stream_format format, const gain_settings& gain, endpoint_volume& volume)
    : format_(format),
      gain_(gain),
      volume_(volume),
      adapter_(format.frames_10ms(), format.channels),
      input_planes_(format.channels),
      output_planes_(format.channels) {}

void channel_chain::load_gain_controls() {
    if (!gain_.wanted()) return;
    const qel_lib_desc desc{L"qel_gc.dll", format_.sample_rate, max_gain_frames()};
    gc_instances_ = load_channel_libraries(desc, format_.channels, [this](qel_signal_processing& control) {
        control.set_param("pre_drc_enable", gain_.pre_drc_enable ? 1.0f : 0.0f);
        control.set_param("pre_drc_thd_db", gain_.pre_drc_threshold_db);
    });
}

QEL_RT_CODE uint32_t channel_chain::process(const route& stages, std::span<const float> input,
                                            std::span<float> output) {
    const auto frames = static_cast<uint32_t>(input.size() / format_.channels);
    if (!stages.equalisers && !stages.gain_control) {
        apply_channel_map(output, input, format_.channels);
        return frames;
    }
    // The route can change with any notification, so the planes are never kept from an earlier period.
    build_chain_planes(stages);
    if (stages.equalisers) {
        return adapter_.process(input, output, [&](auto in, auto out) { process_block(stages, in, out); });
    }
    const size_t max_piece = size_t{max_gain_frames()} * format_.channels;
    for (size_t start = 0; start < input.size(); start += max_piece) {
        const size_t count = std::min(max_piece, input.size() - start);
        process_block(stages, input.subspan(start, count), output.subspan(start, count));
    }
    return frames;
}

QEL_RT_CODE void channel_chain::build_chain_planes(const route& stages) {
    for (uint32_t c = 0; c < format_.channels; ++c) {
        input_planes_[c] = stages.equalisers ? (*stages.equalisers)[c].input() : gc_instances_[c]->input(0);
        output_planes_[c] = stages.gain_control ? gc_instances_[c]->output() : (*stages.equalisers)[c].output();
    }
}

QEL_RT_CODE void channel_chain::process_block(const route& stages, std::span<const float> input,
                                              std::span<float> output) {
    const auto frames = static_cast<uint32_t>(input.size() / format_.channels);
    float_to_planar_int16(input, input_planes_);
    if (stages.gain_control) follow_volume();
    for (uint32_t c = 0; c < format_.channels; ++c) {
        if (stages.equalisers) (*stages.equalisers)[c].process();
        if (!stages.gain_control) continue;
        qel_signal_processing& control = *gc_instances_[c];
        if (stages.equalisers) copy_samples(control.input(0), (*stages.equalisers)[c].output().first(frames));
        control.set_input_frame_length(frames);
        control.process();
    }
    planar_int16_to_float(output_planes_, output);
    if (stages.recorder) stages.recorder->write(output_planes_, frames);
}

// Even a fixed gain is first sent here. Windows reports the volume as soon as the effect is locked.
QEL_RT_CODE void channel_chain::follow_volume() {
    if (!volume_.take_change()) return;
    const float gain_db = gain_.gain_db(volume_.master_volume_db());
    for (const auto& control : gc_instances_) {
        if (control->tunable_entry(tunable::gc_digital_gain_db).as<float>() == gain_db) continue;
        control->set_tunable(tunable::gc_digital_gain_db, gain_db);
    }
}

}  // namespace qel
