// What the three stand-in libraries share: one instance's behaviour, apart from the C interface around it. Any thread
// may call an instance; calls that overlap on one instance are counted, not prevented.
#pragma once

#include <algorithm>
#include <atomic>
#include <optional>

#include "libraries/library_control.h"
#include "qel/media_interface.h"

// Each library's own source defines this record. The C linkage declared here gives it the plain
// name that a test looks up.
extern "C" qel::test::library_control test_library_control;

namespace qel::test {

inline library_control& control = test_library_control;

class instance {
public:
    instance() {
        ++control.allocs;
        ++control.live_instances;
    }

    ~instance() {
        // Ending an instance while a call runs in it counts as an overlap. The guard is gone
        // before the counter is, since members outlive the destructor's body.
        const call guard(*this);
        --control.live_instances;
    }

    template <class T>
    int32_t process(const library_blocks<T>& blocks, void (*hook)(void*, const library_blocks<T>&)) {
        const call guard(*this);
        for (const std::span<T> output : blocks.outputs) {
            // Every output gets input 0, cut to the shorter of the two lengths; an empty block
            // takes nothing.
            std::copy_n(blocks.inputs[0].begin(), std::min(output.size(), blocks.inputs[0].size()), output.begin());
        }
        if (hook) hook(control.context, blocks);
        ++control.process_calls;
        return control.process_status;
    }

    int32_t set(const char* name, double value) {
        const call guard(*this);
        control.parameters.set(name, value);
        if (control.on_set) control.on_set(control.context, name, value);
        return 0;
    }

    template <class T>
    int32_t get(const char* name, T& value) {
        const call guard(*this);
        // Runs before the lookup, so a value that the hook puts into the parameters is already
        // found.
        if (control.on_get) control.on_get(control.context, name);
        const std::optional<double> known = control.parameters.get(name);
        // An unknown name leaves the caller's value untouched.
        if (known) value = static_cast<T>(*known);
        return known ? 0 : 1;
    }

private:
    struct call {
        explicit call(instance& called) : calls(called.calls_under_way_) {
            // The increment yields the new count, so the first call sees 1, and one that joins it
            // sees 2 and is recorded.
            if (++calls > 1) ++control.overlapping_calls;
        }
        ~call() { --calls; }

        std::atomic<int>& calls;
    };

    std::atomic<int> calls_under_way_ = 0;
};

// For the two interfaces that keep a pointer to the instance.

inline instance& instance_at(void* pointer) {
    return *static_cast<instance*>(pointer);
}

inline int32_t make_instance(void*& pointer) {
    if (control.alloc_status == 0) pointer = new instance;
    return control.alloc_status;
}

// Nulls the pointer, because the alloc of interface 1 refuses a handle that still holds an
// instance.
inline int32_t destroy_instance(void*& pointer) {
    delete &instance_at(pointer);
    pointer = nullptr;
    return 0;
}

inline std::span<int16_t> block_of(const qel_media_buffer& buffer) {
    return {buffer.samples, buffer.frame_length};
}

}  // namespace qel::test
