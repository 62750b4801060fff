// Collects the lines that any thread writes to the debug output. One may exist at a time.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/locks.h"

namespace qel::engine {

using lines = std::vector<std::string>;

class log_capture {
public:
    log_capture() = default;
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    ~log_capture() {
        RemoveVectoredExceptionHandler(handler_);
        take();
    }

    // Those since the last take.
    lines take() {
        const std::lock_guard guard(lock_);
        return std::exchange(lines_, {});
    }

    // How many of them contain the text.
    size_t count(std::string_view text) const {
        const std::lock_guard guard(lock_);
        return std::ranges::count_if(lines_, [text](const std::string& line) { return line.find(text) != line.npos; });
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
    void* const handler_ = AddVectoredExceptionHandler(1, collect);
};

}  // namespace qel::engine
