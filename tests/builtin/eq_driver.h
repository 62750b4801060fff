// Drives one instance of the built-in equaliser as the host does. The benchmark uses it too.
#pragma once

#include <string>

#include "builtin/equaliser/eq_params.h"
#include "builtin/equaliser/equaliser.h"
#include "builtin/media_driver.h"

namespace qel::test {

// Owns one instance through its handle and passes the handle's address to each library call.
// Copying is ruled out because two drivers would release the same instance.
class eq_driver {
public:
    static constexpr uint32_t rate_hz = 48000;
    static constexpr size_t block_length = 480;

    eq_driver() { require_success(qel_builtin_eq::qel_eq_lib_alloc(&instance_)); }
    eq_driver(const eq_driver&) = delete;
    eq_driver& operator=(const eq_driver&) = delete;
    ~eq_driver() { qel_builtin_eq::qel_eq_lib_dealloc(&instance_); }

    void** handle() { return &instance_; }

    // Hands back the status instead of insisting on success, so that tests can provoke a refusal.
    // The value the library writes back into the parameter is lost here; a test that needs it
    // calls the library through handle().
    int32_t set(const std::string& name, float value) {
        qel_media_param param{name.c_str(), value, 0};
        return qel_builtin_eq::qel_eq_lib_params_set(&param, &instance_);
    }

    void set_all(const eq::eq_params& params) {
        for (size_t band = 0; band < params.size(); ++band) {
            // The library numbers bands from 1 and the array from 0, so params[2] goes to
            // filter3_type, dbGain3, center_freq3 and Q3.
            const std::string number = std::to_string(band + 1);
            require_success(set("filter" + number + "_type", static_cast<float>(params[band].type)));
            require_success(set("dbGain" + number, params[band].gain_db));
            require_success(set("center_freq" + number, params[band].center_freq_hz));
            require_success(set("Q" + number, params[band].q));
        }
    }

    float get(const std::string& name) {
        qel_media_param param{name.c_str(), 0, 0};
        require_success(qel_builtin_eq::qel_eq_lib_params_get(&param, &instance_));
        return param.value;
    }

    int32_t process(std::span<const int16_t> input, std::span<int16_t> output) {
        qel_media_buffer buffers[] = {buffer_over(input, rate_hz), buffer_over(output, rate_hz)};
        return qel_builtin_eq::qel_eq_lib_process(&buffers[0], &buffers[1], &instance_);
    }

    // The instance stays the same, so a second run goes on with the filter state the first one
    // left.
    std::vector<int16_t> run(std::span<const int16_t> signal) { return process_in_blocks(*this, signal, block_length); }

private:
    void* instance_ = nullptr;
};

}  // namespace qel::test
