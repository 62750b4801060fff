// The parts of the echo-cancelling effect that exist whatever the format, as the parts made for a stream see them.
#pragma once

#include "effects/common/effect.h"
#include "effects/common/endpoint_volume.h"
#include "effects/echo_cancelling/diagnostics.h"
#include "effects/echo_cancelling/library_slots.h"
#include "effects/echo_cancelling/reference_input.h"
#include "effects/echo_cancelling/settings.h"

namespace qel::aecnr {

struct shared_parts {
    explicit shared_parts(effect& owner) : owner(owner) {}

    effect& owner;
    settings tuning;
    endpoint_volume volume;
    diagnostics listener{tuning};
    reference_input reference{listener};
    library_slots libraries{tuning};
};

}  // namespace qel::aecnr
