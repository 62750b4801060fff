// An event that tests wait on in place of sleeping.
#pragma once

#include <stdexcept>

#include "platform/handles.h"

namespace qel::engine {

// Long enough for a very busy machine; a wait that runs out is a hang.
constexpr DWORD patience_ms = 60'000;

class event {
public:
    void set() { SetEvent(handle_.get()); }
    void reset() { ResetEvent(handle_.get()); }
    void wait() const {
        if (WaitForSingleObject(handle_.get(), patience_ms) != WAIT_OBJECT_0)
            throw std::runtime_error("waited in vain");
    }

private:
    unique_handle handle_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

}  // namespace qel::engine
