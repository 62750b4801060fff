// The registries of the echo-cancelling effect, one slot for each feature index.
//
// Each slot is filled once, on the work queue; no other thread looks into any until the readiness word is complete.
// From then on a thread calls into a library only while it holds the turn, for which the real-time thread never waits.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "effects/echo_cancelling/settings.h"
#include "host/lib_registry.h"
#include "platform/locks.h"

namespace qel::aecnr {

class library_slots {
public:
    using turn = std::unique_lock<slim_mutex>;

    // Two bits of the readiness word stand for the per-channel libraries, which have no slot.
    static constexpr uint32_t gain_controls_bit = 10, ecns_instances_bit = 11;

    explicit library_slots(settings& tuning) : settings_(tuning) {}

    // The registry may be null.
    void fill(uint32_t slot, std::unique_ptr<qel_lib_registry> registry);
    void mark_ready(uint32_t bit);
    bool ready() const { return library_ready_.load(std::memory_order_acquire) == all_ready; }
    // Null for a slot without a registry.
    qel_lib_registry* operator[](uint32_t slot) const { return slots_[slot].get(); }

    turn wait_for_turn() { return turn(library_calls_); }
    turn try_turn() { return turn(library_calls_, std::try_to_lock); }

    // On the real-time thread: sends a new level to every library, or leaves that to the thread whose turn it is.
    void follow_level();
    void send_pending_level(const turn& held);

private:
    // Slot 6 has no bit.
    static constexpr uint32_t all_ready = 0xFFBF;

    settings& settings_;
    std::array<std::unique_ptr<qel_lib_registry>, 16> slots_;
    std::atomic<uint32_t> library_ready_{0};
    std::atomic<bool> level_pending_{false};
    slim_mutex library_calls_;
};

}  // namespace qel::aecnr
