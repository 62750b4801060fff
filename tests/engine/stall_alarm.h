// Ends the process when a call into an effect has not returned in time. A stalled real-time call is then reported as
// what it is, soon, rather than as a test that ran out of time. One call at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "platform/end_process.h"

namespace qel::engine {

// A real-time call lasts about a period. One that takes this long stalls, however busy the machine.
constexpr int64_t stall_ms = 10'000;

class stall_alarm {
public:
    stall_alarm() : timer_(CreateThreadpoolTimer(ring, nullptr, nullptr)) {
        if (!timer_) throw std::bad_alloc();
    }
    stall_alarm(const stall_alarm&) = delete;
    ~stall_alarm() {
        SetThreadpoolTimer(timer_, nullptr, 0, 0);
        WaitForThreadpoolTimerCallbacks(timer_, TRUE);
        CloseThreadpoolTimer(timer_);
    }

    template <class Call>
    void around(Call&& call) {
        // Negative: from now, in units of 100 ns.
        const ULARGE_INTEGER due{.QuadPart = static_cast<ULONGLONG>(-stall_ms * 10'000)};
        FILETIME due_time{due.LowPart, due.HighPart};
        SetThreadpoolTimer(timer_, &due_time, 0, 0);
        call();
        SetThreadpoolTimer(timer_, nullptr, 0, 0);
    }

private:
    static void CALLBACK ring(PTP_CALLBACK_INSTANCE, void*, PTP_TIMER) {
        std::fprintf(stderr, "a call into the effect has not returned within %lld s: it stalls\n", stall_ms / 1000);
        test::end_process(EXIT_FAILURE);
    }

    PTP_TIMER timer_;
};

}  // namespace qel::engine
