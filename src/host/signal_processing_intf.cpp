#include "host/signal_processing_intf.h"

#include <bit>

#include "params/param_names.h"
#include "platform/module_directory.h"
#include "runtime/log.h"

namespace qel {
namespace {

constexpr qel_param_entry real(const char* name, float value) {
    return {.name = name, .type = qel_param_type::float32, .value = std::bit_cast<uint32_t>(value)};
}

constexpr qel_param_entry integer(const char* name, uint32_t value) {
    return {.name = name, .type = qel_param_type::int32, .value = value};
}

// In the order of enum tunable.
constexpr auto initial_tunables = std::to_array<qel_param_entry>({
    real(param_ainr2_suppress_level_knob, 0.0f),
    real(param_aibf_suppress_level_knob, 0.0f),
    real(param_gc_digital_gain_dB, 0.0f),
    real(param_speex_near_end_input_gain, 2.0f),
    real(param_ainr2_input_gain, 8.0f),
    real(param_ainr2_output_gain, 1.0f),
    real(param_volume_gain_dB, 0.0f),
    real(param_aibf_main_lobe_size_knob, 1.33333f),
    integer(param_direction_bit_map, 1),
    integer(param_ltnr_floor, 8192),
    integer(param_ltnr_mute_flag, 0),
    integer(param_ltnr_pp_cnt_thd, 50),
    integer(param_ltnr_voice_start_frm, 7),
    integer(param_ltnr_voice_nr_thd, 1500),
    integer(param_ltnr_voice_nr_over_thd_cnt_thd, 30),
    integer(param_ltnr_voice_det_consec_frm, 3),
    {param_thread_affinity, qel_param_type::opaque},
    integer(param_ai_device, 0),
});

}  // namespace

qel_signal_processing_intf::qel_signal_processing_intf(wrapper_kind kind, std::wstring file_name)
    : tunables_(initial_tunables), kind_(kind), file_name_(std::move(file_name)) {}

bool qel_signal_processing_intf::load_module() {
    module_ = load_library(file_name_);
    if (!module_) load_error_ = GetLastError();
    return module_ != nullptr;
}

bool qel_signal_processing_intf::channels_fit(const char* role, uint32_t declared, uint32_t buffers) const {
    if (declared <= buffers) return true;
    qel_log(log_level::err, L"[%ls] declares %u %s channels, but at most %u are supported\n", file_name_.c_str(),
            declared, role, buffers);
    return false;
}

void qel_signal_processing_intf::note_alloc(bool has_instance, int32_t status) {
    loaded_.store(has_instance, std::memory_order_relaxed);
    if (!has_instance) log_failed_alloc(file_name_, status);
}

void log_failed_alloc(const std::wstring& file_name, int32_t status) {
    qel_log(log_level::err, L"Failed to alloc for lib: %ls, ret: %d\n", file_name.c_str(), status);
}

}  // namespace qel
