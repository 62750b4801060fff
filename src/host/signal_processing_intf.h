// One algorithm library as the effects see it, whichever C interface it has. A wrapper whose library did not load stays
// usable as a placeholder that does nothing.
//
// There is no lock: the owner sees to it that calls into one library never overlap. The plain accessors may be read
// from any thread. process, set_param and get_param allocate nothing.
#pragma once

#include <json/forwards.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "host/param_entry.h"
#include "params/lib_codes.h"
#include "platform/handles.h"

namespace qel {

struct qel_lib_desc {
    std::wstring file_name;  // Empty when no library is configured.
    uint32_t sample_rate;
    uint32_t frame_length;
};

// The values that the effects set on a library themselves.
enum class tunable : uint32_t {
    ainr2_suppress_level_knob,
    aibf_suppress_level_knob,
    gc_digital_gain_db,
    speex_near_end_input_gain,
    ainr2_input_gain,
    ainr2_output_gain,
    volume_gain_db,
    aibf_main_lobe_size_knob,
    direction_bit_map,
    ltnr_floor,
    ltnr_mute_flag,
    ltnr_pp_cnt_thd,
    ltnr_voice_start_frm,
    ltnr_voice_nr_thd,
    ltnr_voice_nr_over_thd_cnt_thd,
    ltnr_voice_det_consec_frm,
    thread_affinity,
    ai_device,
};

constexpr size_t tunable_count = static_cast<size_t>(tunable::ai_device) + 1;

// Says whether a wrapper is a qel_signal_processing or a qel_signal_processing_v2.
enum class wrapper_kind : uint32_t { interface_1, interface_2 };

class qel_signal_processing_intf {
public:
    virtual ~qel_signal_processing_intf() = default;

    // Zeroes the blocks and replaces the library's instance by a new one, which has its default parameters.
    virtual void reset() = 0;
    // Runs the library once over the wrapper's blocks.
    virtual void process() = 0;
    virtual void set_param(const qel_param_entry& entry) = 0;
    // Sends every parameter of a section of the main parameter file.
    virtual void set_params_from_json(const Json::Value& section) = 0;
    // False when the library gives no value. The entry's type afterwards says how to read it.
    virtual bool get_param(qel_param_entry& entry) = 0;

    // What the library declared, which never exceeds the wrapper's blocks.
    virtual uint32_t get_input_channels() const = 0;
    virtual uint32_t get_reference_channels() const = 0;
    virtual uint32_t get_output_channels() const = 0;

    // Stores the number in the tunable's own type, and sends it.
    template <class Number>
    void set_tunable(tunable which, Number value) {
        qel_param_entry& entry = tunables_[static_cast<size_t>(which)];
        if (entry.type == qel_param_type::float32) {
            entry.store(static_cast<float>(value));
        } else {
            entry.store(static_cast<int32_t>(value));
        }
        set_param(entry);
    }

    const qel_param_entry& tunable_entry(tunable which) const { return tunables_[static_cast<size_t>(which)]; }

    wrapper_kind kind() const { return kind_; }
    bool loaded() const { return loaded_.load(std::memory_order_relaxed); }
    const std::wstring& file_name() const { return file_name_; }
    uint32_t sample_rate() const { return sample_rate_; }

    // Why it is not loaded: the file lacks a function of this interface, or the system's code for a failure to load it.
    bool exports_missing() const { return exports_missing_; }
    uint32_t load_error() const { return load_error_; }

    // The bit under which a registry keeps it.
    lib_feature feature() const { return feature_; }
    void set_feature(lib_feature feature) { feature_ = feature; }

protected:
    qel_signal_processing_intf(wrapper_kind kind, std::wstring file_name);

    bool load_module();

    template <class Function>
    void take_export(const char* name, Function*& function) {
        if (!find_export(module_.get(), name, function)) exports_missing_ = true;
    }

    // Logs why not.
    bool channels_fit(const char* role, uint32_t declared, uint32_t buffers) const;

    // Takes the outcome of making an instance: the wrapper is loaded exactly while it has one.
    void note_alloc(bool has_instance, int32_t status);

    void set_sample_rate(uint32_t sample_rate) { sample_rate_ = sample_rate; }

private:
    std::array<qel_param_entry, tunable_count> tunables_;
    const wrapper_kind kind_;
    const std::wstring file_name_;
    uint32_t sample_rate_ = 0;
    std::atomic<bool> loaded_ = false;
    unique_module module_;
    bool exports_missing_ = false;
    uint32_t load_error_ = 0;
    lib_feature feature_ = no_lib_feature;
};

// The line that every wrapper writes for a library that could not make an instance.
void log_failed_alloc(const std::wstring& file_name, int32_t status);

}  // namespace qel
