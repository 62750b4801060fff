// Collects what the code in the test program logs, at the levels up to a given one, for as long as the object lives.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/locks.h"
#include "runtime/log.h"

namespace qel::test {

using lines = std::vector<std::string>;

class logged_lines {
public:
    explicit logged_lines(log_level highest = log_level::aenc_dbg)
        : earlier_mask_(log_mask.exchange((2u << static_cast<uint32_t>(highest)) - 1)) {}
    logged_lines(const logged_lines&) = delete;
    logged_lines& operator=(const logged_lines&) = delete;

    ~logged_lines() {
        RemoveVectoredExceptionHandler(handler_);
        log_mask = earlier_mask_;
        take();
    }

    // Those since the last call.
    lines take() {
        const std::lock_guard guard(lock_);
        return std::exchange(lines_, {});
    }

private:
    // Debug output travels as an exception, which the process can see before any debugger does.
    static LONG WINAPI collect(EXCEPTION_POINTERS* exception) {
        if (exception->ExceptionRecord->ExceptionCode != DBG_PRINTEXCEPTION_C) return EXCEPTION_CONTINUE_SEARCH;
        const std::lock_guard guard(lock_);
        lines_.emplace_back(reinterpret_cast<const char*>(exception->ExceptionRecord->ExceptionInformation[1]));
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    static inline slim_mutex lock_;
    static inline lines lines_;
    const uint32_t earlier_mask_;
    void* const handler_ = AddVectoredExceptionHandler(1, collect);
};

}  // namespace qel::test
