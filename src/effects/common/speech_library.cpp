#include "effects/common/speech_library.h"

namespace qel {

void speech_library::read_selector_and_gains(const tuning_store& store, const gain_keys& keys) {
    take(library_selector_, store.number(library_selector_key));
    take(near_end_input_gain_, store.real(keys.near_end));
    if (takes_volume_gain()) return take(volume_gain_, store.real(keys.volume));
    take(input_gain_, store.real(keys.input));
    take(output_gain_, store.real(keys.output));
}

speech_library::choice speech_library::choose() const {
    const auto library = [](lib_feature feature, const wchar_t* file_name) {
        return choice{feature, {file_name, speech_rate, speech_block_frames}};
    };
    if (library_variant_ == 0) return library(1, library_selector_ == 1 ? L"VXFR3001.dll" : L"VXDR3001.dll");
    return library_selector_ == 2 ? library(4, L"VXFR3003.dll") : library(2, L"VXDR3002.dll");
}

void speech_library::send_gains(qel_signal_processing_intf& library) const {
    library.set_tunable(tunable::speex_near_end_input_gain, near_end_input_gain_.load());
    if (takes_volume_gain()) return library.set_tunable(tunable::volume_gain_db, volume_gain_.load());
    library.set_tunable(tunable::ainr2_input_gain, input_gain_.load());
    library.set_tunable(tunable::ainr2_output_gain, output_gain_.load());
}

// Not quite the rule that chooses the file: variant 0 with selector 2 takes the volume gain too.
bool speech_library::takes_volume_gain() const {
    return (library_variant_ == 0 && library_selector_ == 1) || library_selector_ == 2;
}

}  // namespace qel
