/*
 * Runs one 16-bit suppressor library for each channel, on blocks of 10 ms. Loading tunes the
 * instances and notes where their buffers lie; after that the adapter cuts the float stream into
 * whole blocks, and each block is converted into the inputs, processed, and converted back from
 * the outputs.
 */
#include "effects/echo_cancelling/noise_stage.h"

#include "params/sample_rates.h"
#include "platform/base_processing_object.h"
#include "runtime/sample_converters.h"

namespace qel::aecnr {
namespace {

// In the order of settings::ecns_settings.
constexpr std::array ecns_tunables{tunable::ltnr_floor,
                                   tunable::ltnr_pp_cnt_thd,
                                   tunable::ltnr_voice_start_frm,
                                   tunable::ltnr_voice_nr_thd,
                                   tunable::ltnr_voice_nr_over_thd_cnt_thd,
                                   tunable::ltnr_voice_det_consec_frm};

}  // namespace

void noise_stage::load_ecns_instances() {
    // Returning here leaves the instances empty, which makes on() false.
    if (settings_.speech_path() || !ecns_sample_rates.contains(format_.sample_rate)) return;
    const qel_lib_desc desc{L"VXHR3000.dll", format_.sample_rate, format_.frames_10ms()};
    planes_.resize(2 * format_.channels);
    ecns_instances_ = load_channel_libraries(desc, format_.channels, [this](qel_signal_processing& suppressor) {
        for (size_t i = 0; i < ecns_tunables.size(); ++i)
            suppressor.set_tunable(ecns_tunables[i], settings_.ecns_settings[i].load());
    });
    for (size_t c = 0; c < ecns_instances_.size(); ++c) {
        // For two channels, planes 0 and 1 are the inputs and planes 2 and 3 the outputs. The
        // spans only point at the instances' buffers, so they must be set again if the instances
        // are ever replaced.
        planes_[c] = ecns_instances_[c]->input(0);
        planes_[format_.channels + c] = ecns_instances_[c]->output();
    }
}

QEL_RT_CODE uint32_t noise_stage::run_ecns_stage(std::span<const float> input, std::span<float> output,
                                                 recorders* dumps) {
    return adapter_.process(input, output, [&](auto in, auto out) { process_block(in, out, dumps); });
}

QEL_RT_CODE void noise_stage::process_block(std::span<const float> input, std::span<float> output, recorders* dumps) {
    float_to_planar_int16(input, std::span(planes_).first(format_.channels));
    for (const auto& suppressor : ecns_instances_) {
        // Sent ahead of every block, so that a change of the mute state reaches the suppressor
        // with the next 10 ms.
        suppressor->set_tunable(tunable::ltnr_mute_flag, volume_.muted());
        suppressor->process();
    }
    // Written after the loop, when the second half of the planes holds this block's output; the
    // recording thus has input and output side by side.
    if (dumps) dumps->bypass_recorder.write(planes_, format_.frames_10ms());
    planar_int16_to_float(std::span(planes_).last(format_.channels), output);
}

}  // namespace qel::aecnr
