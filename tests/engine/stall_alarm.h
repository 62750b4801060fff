// Ends the process when a call into an effect has not returned in time. A stalled real-time call is then reported as
// what it is, soon, rather than as a test that ran out of time. One call at a time.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <new>

#include "platform/end_process.h"

namespace qel::engine {

// A real-time call lasts about a period. One that takes this long stalls, however busy the machine.
constexpr uint64_t stall_ms = 10'000;

class stall_alarm {
public:
    // A timer of its own looks at the call in progress every second, so that a call costs the engine no more than two
    // stores.
    stall_alarm() : timer_(CreateThreadpoolTimer(look, this, nullptr)) {
        if (!timer_) throw std::bad_alloc();
        // Negative: from now, in units of 100 ns.
        const ULARGE_INTEGER due{.QuadPart = static_cast<ULONGLONG>(-int64_t{look_interval_ms} * 10'000)};
        FILETIME due_time{due.LowPart, due.HighPart};
        SetThreadpoolTimer(timer_, &due_time, look_interval_ms, 0);
    }
    stall_alarm(const stall_alarm&) = delete;
    ~stall_alarm() {
        SetThreadpoolTimer(timer_, nullptr, 0, 0);
        WaitForThreadpoolTimerCallbacks(timer_, TRUE);
        CloseThreadpoolTimer(timer_);
    }

    template <class Call>
    void around(Call&& call) {
        call_began_ms_ = GetTickCount64();
        const struct ended {
            std::atomic<uint64_t>& began_ms;
            ~ended() { began_ms = 0; }
        } end{call_began_ms_};
        call();
    }

private:
    static constexpr DWORD look_interval_ms = 1000;

    static void CALLBACK look(PTP_CALLBACK_INSTANCE, void* self, PTP_TIMER) {
        const uint64_t began_ms = static_cast<stall_alarm*>(self)->call_began_ms_;
        if (began_ms == 0 || GetTickCount64() - began_ms < stall_ms) return;
        std::fprintf(stderr, "a call into the effect has not returned within %llu s: it stalls\n", stall_ms / 1000);
        test::end_process(EXIT_FAILURE);
    }

    std::atomic<uint64_t> call_began_ms_{0};  // 0 between calls.
    PTP_TIMER timer_;
};

}  // namespace qel::engine
