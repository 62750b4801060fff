// Drives one mono instance of an interface-1 library as the host does. The benchmarks use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "qel/media_interface.h"

namespace qel::test {

struct media_library {
    decltype(&qel_media_intf_alloc) alloc;
    decltype(&qel_media_intf_params_set) params_set;
    decltype(&qel_media_intf_params_get) params_get;
    decltype(&qel_media_intf_process) process;
    decltype(&qel_media_intf_dealloc) dealloc;
};

// The functions of the built-in library in a namespace.
#define QEL_MEDIA_LIBRARY(space)                                                                         \
    ::qel::test::media_library {                                                                         \
        space::qel_media_intf_alloc, space::qel_media_intf_params_set, space::qel_media_intf_params_get, \
            space::qel_media_intf_process, space::qel_media_intf_dealloc                                 \
    }

inline void require_success(int32_t status) {
    if (status != 0) throw std::runtime_error("the library refused a call");
}

// The interface has no constant samples, but no library writes to its input.
inline qel_media_buffer buffer_over(std::span<const int16_t> samples, uint32_t rate_hz) {
    return {const_cast<int16_t*>(samples.data()), static_cast<uint16_t>(samples.size()), static_cast<uint16_t>(rate_hz),
            0};
}

// What a driver makes of a whole signal, block by block. The last block may be short.
template <class Driver>
std::vector<int16_t> process_in_blocks(Driver& driver, std::span<const int16_t> signal, size_t block_length) {
    std::vector<int16_t> output(signal.size());
    for (size_t start = 0; start < signal.size(); start += block_length) {
        const size_t length = std::min(block_length, signal.size() - start);
        require_success(driver.process(signal.subspan(start, length), std::span(output).subspan(start, length)));
    }
    return output;
}

class media_driver {
public:
    media_driver(const media_library& library, uint32_t rate_hz) : library_(library), rate_hz_(rate_hz) {
        require_success(library_.alloc(&handle_));
    }
    media_driver(const media_driver&) = delete;
    media_driver& operator=(const media_driver&) = delete;
    ~media_driver() { library_.dealloc(&handle_); }

    qel_media_handle* handle() { return &handle_; }

    int32_t set(const char* name, float value) {
        qel_media_param param{name, value, 0};
        return library_.params_set(&param, &handle_);
    }

    float get(const char* name) {
        qel_media_param param{name, 0, 0};
        require_success(library_.params_get(&param, &handle_));
        return param.value;
    }

    // One block. The sizes of the spans are the buffers' frame lengths.
    int32_t process(std::span<const int16_t> input, std::span<int16_t> output) {
        qel_media_buffer input_buffer = buffer_over(input, rate_hz_);
        qel_media_buffer output_buffer = buffer_over(output, rate_hz_);
        return library_.process(&input_buffer, nullptr, &output_buffer, &handle_);
    }

    // A whole signal in blocks of 10 ms.
    std::vector<int16_t> run(std::span<const int16_t> signal) {
        return process_in_blocks(*this, signal, rate_hz_ / 100);
    }

private:
    media_library library_;
    uint32_t rate_hz_;
    qel_media_handle handle_{QEL_MEDIA_MODE_PROCESS, 1, 0, 1, 0, nullptr, 0, {}};
};

}  // namespace qel::test
