// The record through which a test steers and observes one of the stand-in libraries. Each DLL exports one as
// "test_library_control", and all instances of that DLL share it. Set the plain members before the library is in use;
// the counters and the parameters may be touched from any thread.
//
// Left alone, a library copies input 0 to its outputs, and answers a get with what was last set.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/locks.h"
#include "qel/comp_interface.h"

namespace qel::test {

// Every block that the host passed, whether or not the library declared its channel. The others are empty.
template <class T>
struct library_blocks {
    std::array<std::span<T>, 3> inputs;
    std::array<std::span<T>, 2> references;
    std::array<std::span<T>, 2> outputs;
    uint32_t sample_rate;
};

// The last value of each parameter. It allocates nothing, so that tests can count the host's allocations.
class parameter_memory {
public:
    void set(std::string_view name, double value) {
        const std::lock_guard guard(lock_);
        entry& place = place_of(name);
        name.copy(place.name.data(), place.name.size() - 1);
        place.value = value;
    }

    std::optional<double> get(std::string_view name) {
        const std::lock_guard guard(lock_);
        return place_of(name).value;
    }

private:
    struct entry {
        std::array<char, 48> name;
        std::optional<double> value;
    };

    // Its own entry, or the first free one. There are more entries than names.
    entry& place_of(std::string_view name) {
        size_t i = 0;
        while (entries_.at(i).value && entries_[i].name.data() != name) ++i;
        return entries_[i];
    }

    slim_mutex lock_;
    std::array<entry, 128> entries_{};
};

struct library_control {
    // What a library of interface 1 or 2 declares. Interface 2 lists no reference group for 0 channels.
    uint32_t input_channels = 1;
    uint32_t reference_channels = 1;
    uint32_t output_channels = 1;

    // What only interface 2 declares. Where a list of descriptors is given, it replaces the one made from these.
    uint32_t sample_rate = 48000;
    uint32_t frame_length = 768;
    uint32_t sample_size = sizeof(float);
    uint32_t second_memory_size = 0;
    std::optional<std::span<const qel_comp_data_desc>> input_descs;
    std::optional<std::span<const qel_comp_data_desc>> output_descs;

    // What the calls return. An alloc that fails makes no instance.
    int32_t info_status = 0;
    int32_t alloc_status = 0;
    int32_t process_status = 0;
    int32_t result_status = 0;

    // The hooks run inside the library's call, on the host's thread. Those for processing run after the copy, so they
    // may overwrite the outputs: the 16-bit one for interface 1 and the equaliser, the float one for interface 2.
    void* context = nullptr;
    void (*on_process_int16)(void* context, const library_blocks<int16_t>& blocks) = nullptr;
    void (*on_process_float)(void* context, const library_blocks<float>& blocks) = nullptr;
    void (*on_set)(void* context, const char* name, double value) = nullptr;  // Once for each element of an array.
    void (*on_get)(void* context, const char* name) = nullptr;

    parameter_memory parameters;
    std::atomic<int> allocs = 0;
    std::atomic<int> live_instances = 0;
    std::atomic<int> process_calls = 0;
    std::atomic<int> overlapping_calls = 0;  // Calls that found another under way in the same instance.
};

}  // namespace qel::test
