// The dumps and timing lists of the echo-cancelling effect. Each is made when it is first needed, by the real-time
// thread or, for the reference's dump, by the engine's; the worker and the work queue use those that exist.
#pragma once

#include <string>

#include "effects/common/diagnostics.h"
#include "effects/common/period.h"
#include "effects/echo_cancelling/settings.h"

namespace qel::aecnr {

// The longer form of a connection says when its audio was captured. An engine may still hand the plain form, which
// ends before that time and so carries none: 0.
inline uint64_t time_stamp_of(const APO_CONNECTION_PROPERTY& connection) {
    if (connection.u32Signature != APO_CONNECTION_PROPERTY_V2_SIGNATURE) return 0;
    return reinterpret_cast<const APO_CONNECTION_PROPERTY_V2&>(connection).u64QPCTime;
}

struct recorders {
    recorders(const std::wstring& stamp, stream_format format);
    void follow(stream_format format);

    dump<float> before_preprocess_recorder;
    dump<int16_t> preprocess_recorder;
    dump<int16_t> sp_recorder;  // The blocks of an interface-1 library: three inputs, two references, the output.
    dump<float> sp_comp_16k_recorder;  // These two likewise for interface 2, with two outputs.
    dump<float> sp_comp_recorder;
    dump<int16_t> bypass_recorder;  // The noise suppressors' inputs, then their outputs.
};

class diagnostics {
public:
    explicit diagnostics(const settings& tuning) : settings_(tuning) {}

    void begin_period(const period& audio, stream_format format);
    void end_period(const period& audio);
    void flush_dumps();

    void record_microphones(std::span<const float> samples);
    void start_reference_dump(stream_format format);
    void note_reference(uint64_t time_stamp);
    void record_reference(std::span<const float> samples);

    // Null unless they are switched on and the first period has come.
    recorders* dumps() const { return recorders_.get(); }
    time_list_profiler* apo_profiler() const { return apo_profiler_.get(); }

private:
    const settings& settings_;
    const std::wstring instance_stamp_ = local_time_stamp();
    made_on_demand<recorders> recorders_;
    made_on_demand<dump<float>> reference_recorder_;
    made_on_demand<call_timing> ref_profiler_;
    made_on_demand<call_timing> apoproc_profiler_;
    made_on_demand<time_list_profiler> apo_profiler_;
};

// Opens a line of a timing list: the time of day and the audio's own time stamp.
std::string timing_tag(uint64_t time_stamp);

}  // namespace qel::aecnr
