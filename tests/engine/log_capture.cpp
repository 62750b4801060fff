/*
 * Gathers debug output by handling the exception that carries it. The handler appends each text to
 * one list for the whole process, under a lock because any thread may write.
 */
#include "engine/log_capture.h"

#include <windows.h>

#include <algorithm>

#include "platform/locks.h"

namespace qel::engine {
namespace {

slim_mutex captured_lock;
std::vector<std::string> captured;

// Without a debugger, debug output is raised as an exception in the writing process.
LONG WINAPI capture(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode != DBG_PRINTEXCEPTION_C) return EXCEPTION_CONTINUE_SEARCH;
    const std::lock_guard lock(captured_lock);
    // Element 1 points to the text, which the string copies before the writer resumes.
    captured.emplace_back(reinterpret_cast<const char*>(record.ExceptionInformation[1]));
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

log_capture::log_capture() : handler_(AddVectoredExceptionHandler(TRUE, capture)) {}

log_capture::~log_capture() {
    // The handler goes first, so that no new line is collected after the list is cleared.
    RemoveVectoredExceptionHandler(handler_);
    clear();
}

std::vector<std::string> log_capture::lines() const {
    const std::lock_guard lock(captured_lock);
    return captured;
}

size_t log_capture::count(std::string_view text) const {
    // Searches a copy, so the lock is not held meanwhile.
    return std::ranges::count_if(lines(), [text](const std::string& line) { return line.find(text) != line.npos; });
}

void log_capture::clear() {
    const std::lock_guard lock(captured_lock);
    captured.clear();
}

}  // namespace qel::engine
