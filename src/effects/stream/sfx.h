// The stream effect, which passes audio through on the real-time thread. The engine's threads configure it as they do
// every effect.
#pragma once

#include "effects/common/effect.h"

namespace qel {

class qel_apo_sfx : public effect {
public:
    static const effect_class description;

    qel_apo_sfx() : effect(description) {}

    HRESULT LockForProcess(UINT32 input_count, APO_CONNECTION_DESCRIPTOR** inputs, UINT32 output_count,
                           APO_CONNECTION_DESCRIPTOR** outputs) override;
};

}  // namespace qel
