/*
 * Keeps the registries and their readiness bits, and carries a changed suppression level to the
 * libraries. The real-time thread records the change in a flag and sends it only if the turn is
 * free; otherwise the flag stays set for a later holder of the turn.
 */
#include "effects/echo_cancelling/library_slots.h"

#include "effects/echo_cancelling/library_loaders.h"
#include "platform/base_processing_object.h"

namespace qel::aecnr {
namespace {

// The slots whose libraries have a beamformer with a knob of its own.
constexpr uint32_t beamformer_slots = 1 << 1 | 1 << 3 | 1 << 4 | 1 << 5;

}  // namespace

void library_slots::fill(uint32_t slot, std::unique_ptr<qel_lib_registry> registry) {
    slots_[slot] = std::move(registry);
    mark_ready(slot);
}

void library_slots::mark_ready(uint32_t bit) {
    // Slot 6 gives 0x40 & 0xFFBF = 0, so filling it changes nothing here. The release pairs with
    // the acquire in ready(), so a reader that sees the full word also sees the slots.
    library_ready_.fetch_or(1u << bit & all_ready, std::memory_order_release);
}

QEL_RT_CODE void library_slots::follow_level() {
    if (const uint32_t level = settings_.level; level != settings_.level_applied) {
        settings_.level_applied = level;
        if (!settings_.speech_mode() && settings_.lib48_select == 0) level_pending_ = true;
    }
    if (!level_pending_) return;
    if (const turn held = try_turn()) send_pending_level(held);
}

QEL_RT_CODE void library_slots::send_pending_level(const turn&) {
    // The flag is cleared before the level is read, so a change that arrives in between sets it
    // again and is sent later, not lost.
    if (!level_pending_.exchange(false)) return;
    const float knob = level_knob(settings_.level_applied);
    for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
        if (!slots_[slot]) continue;
        set_on_all(*slots_[slot], tunable::ainr2_suppress_level_knob, knob);
        if (beamformer_slots >> slot & 1) set_on_all(*slots_[slot], tunable::aibf_suppress_level_knob, knob);
    }
}

}  // namespace qel::aecnr
