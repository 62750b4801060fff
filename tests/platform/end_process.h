// Ends a program that runs under Wine, with the status that it earned.
#pragma once

#include <windows.h>

#include <cstdio>

namespace qel::test {

// Wine's orderly exit can stall while pool threads are ending too. Its server then kills the process, and the status
// is lost.
[[noreturn]] inline void end_process(int status) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), status);
    __builtin_unreachable();
}

}  // namespace qel::test
