/*
 * Loads two sets of equalisers and runs one of them, with or without gain control, over the
 * microphone samples. Which sets are loaded, and at which rate, depends on speech mode; a single
 * flag then tells whether all of them loaded. Each period picks the set by whether the main
 * library is bypassed. A restart must name the feature, because only features that form beams use
 * the spare equalisers.
 */
#include "effects/echo_cancelling/microphone_chain.h"

#include "effects/echo_cancelling/parameter_files.h"
#include "platform/base_processing_object.h"

namespace qel::aecnr {

microphone_chain::microphone_chain(stream_format format, const settings& tuning, endpoint_volume& volume)
    : format_(format),
      settings_(tuning),
      mic_indices_(tuning.mic_indices(format.channels)),
      eq_wanted_(tuning.processing_enabled &&
                 format.sample_rate ==
                     (tuning.speech_mode() ? equaliser_set::at_16k : equaliser_set::at_48k).sample_rate),
      chain_(format, tuning.gain, volume) {}

void microphone_chain::load_equalizers(const endpoint_access& endpoint) {
    if (settings_.speech_mode()) {
        eq_ready_ = settings_.processing_allowed() && load_speech_equalizers(endpoint);
    } else {
        // At any other stream rate the wanted flag is false, and the short circuit keeps the files
        // from being read at all.
        eq_ready_ = eq_wanted_ && load_mic_equalizers(endpoint);
    }
}

// A beamformer needs its microphones equalised alike, so two spares are tuned as the main microphone is.
bool microphone_chain::load_mic_equalizers(const endpoint_access& endpoint) {
    const auto& library = equaliser_set::at_48k;
    const bool bypass_set =
        eq_instances_.load(library, load_parameter_file(endpoint, eq_parameter_file), format_.channels);
    const Json::Value tree = load_parameter_file(endpoint, eq_ns_parameter_file);
    const bool active_set = eq_alt_instances_.load(library, tree, format_.channels);
    // The spares take the section of the first listed microphone, which counts as the main one,
    // from the same tree as the active set.
    const auto add_spare = [&] { return eq_alt_instances_.add_spare(library, mic_section(tree, mic_indices_[0])); };
    return add_spare() && add_spare() && bypass_set && active_set;
}

bool microphone_chain::load_speech_equalizers(const endpoint_access& endpoint) {
    // Loaded into a variable first, so that a failure of one set does not keep the other from
    // being tried.
    const bool active_set = eq_alt_instances_.load(
        equaliser_set::at_16k, load_parameter_file(endpoint, eq_s_parameter_file), format_.channels);
    return eq_instances_.load(equaliser_set::at_48k, load_parameter_file(endpoint, eq_parameter_file),
                              format_.channels) &&
           active_set;
}

void microphone_chain::restart(uint32_t feature_index) {
    chain_.reset();
    // There must be at least one microphone index, or this subspan is out of range. With indices
    // {2, 0, 1} the further microphones are {0, 1}; a feature without beams gets an empty list,
    // which takes the spares out of use.
    const auto further_mics = std::span(mic_indices_).subspan(1);
    eq_alt_instances_.use_spares_for(forms_beams(feature_index) ? further_mics : further_mics.first(0));
}

QEL_RT_CODE std::span<float> microphone_chain::run_chain_stage(bool bypassed, std::span<float> samples,
                                                               recorders* dumps) {
    const equaliser_set& equalisers = bypassed ? eq_instances_ : eq_alt_instances_;
    // Speech mode equalises only at 16 kHz, where the microphone equalisers, made for 48 kHz, would shift every band
    // and run on blocks three times too long. While the library is bypassed they are left out.
    const bool equalises = eq_ready_ && eq_wanted_ && !(bypassed && settings_.speech_mode());
    const channel_chain::route stages{.equalisers = equalises ? &equalisers : nullptr,
                                      .gain_control = bypassed && chain_.gain_control_on(),
                                      .recorder = dumps ? &dumps->preprocess_recorder : nullptr};
    // The chain counts frames while the span counts samples: 480 frames of 2 channels give the
    // first 960 samples. Fewer frames may come out than went in, so callers must use the returned
    // span and not the one they passed.
    return samples.first(size_t{chain_.process(stages, samples, samples)} * format_.channels);
}

}  // namespace qel::aecnr
