// Writes down which library runs and what it says its parameters are, scrambled as the audio dumps are. It runs on
// the work queue.
#pragma once

#include "effects/echo_cancelling/library_slots.h"

namespace qel::aecnr {

// A slot without a registry is described by the placeholder.
void dump_uplink_algo_info(library_slots& libraries, uint32_t slot, processing_mode mode);

}  // namespace qel::aecnr
