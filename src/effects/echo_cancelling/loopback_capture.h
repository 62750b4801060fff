// Captures what the default render endpoint plays, as the reference, when the engine has no auxiliary input to offer.
// The work queue starts it and the real-time thread reads it; the state says whose turn it is.
#pragma once

#include <windows.h>

#include <audioclient.h>

#include <atomic>

#include "effects/echo_cancelling/reference_input.h"
#include "platform/com.h"

namespace qel::aecnr {

enum class loopback_state : uint32_t { none = 0, wanted = 1, starting = 2, capturing = 4, failed = 5 };

class loopback_capture {
public:
    loopback_capture(reference_input& reference, diagnostics& listener)
        : reference_(reference), diagnostics_(listener) {}
    ~loopback_capture();

    void want() { advance(loopback_state::none, loopback_state::wanted); }
    // True once, for the caller that is to have start_loopback_capture run.
    bool claim_start() { return advance(loopback_state::wanted, loopback_state::starting); }
    bool starting() const { return state_ == loopback_state::starting; }

    // A failure of either is logged and ends the capture for good.
    void start_loopback_capture();
    void read_loopback_capture();

private:
    bool advance(loopback_state from, loopback_state to) {
        return state_ == from && state_.compare_exchange_strong(from, to);
    }
    HRESULT activate_client();
    HRESULT start_client();
    HRESULT read_packets();
    HRESULT read_packet(UINT32& budget_frames);
    void take_packet(const BYTE* data, UINT32 frames, DWORD flags, UINT64 time_stamp);
    void fail(const char* message);

    reference_input& reference_;
    diagnostics& diagnostics_;
    std::atomic<loopback_state> state_{loopback_state::none};
    uint32_t loopback_channels_ = 0;
    UINT32 buffer_frames_ = 0;  // What the client's buffer holds, and so any packet.
    ComPtr<IAudioClient> client_;
    ComPtr<IAudioCaptureClient> capture_;
};

}  // namespace qel::aecnr
