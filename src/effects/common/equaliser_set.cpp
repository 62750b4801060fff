#include "effects/common/equaliser_set.h"

#include "host/parameter_file.h"

namespace qel {

bool equaliser_set::load(const library& from, const Json::Value& tree, uint32_t channels) {
    for (uint32_t channel = 0; channel < channels; ++channel) {
        if (!add(from, channel, mic_section(tree, channel))) return false;
        by_channel_.push_back(instances_.back().get());
    }
    return true;
}

bool equaliser_set::add_spare(const library& from, const Json::Value& section) {
    return add(from, by_channel_.empty() ? 0 : by_channel_.size() - 1, section);
}

void equaliser_set::use_spares_for(std::span<const uint32_t> channels) {
    for (size_t channel = 0; channel < by_channel_.size(); ++channel) by_channel_[channel] = instances_[channel].get();
    const size_t spares = std::min(channels.size(), instances_.size() - by_channel_.size());
    for (size_t i = 0; i < spares; ++i) by_channel_[channels[i]] = instances_.rbegin()[i].get();
}

bool equaliser_set::add(const library& from, size_t channel, const Json::Value& section) {
    auto equaliser = std::make_unique<qel_signal_processing_eq>(
        qel_eq_lib_desc{from.file_name, from.sample_rate, from.frame_length, static_cast<uint8_t>(channel)});
    if (!equaliser->loaded()) return false;
    equaliser->set_params_from_json(section);
    instances_.push_back(std::move(equaliser));
    return true;
}

}  // namespace qel
