/*
 * Describes the stream effect to the effect base class, and posts one asynchronous command
 * whenever the engine locks it for processing.
 */
#include "effects/stream/sfx.h"

namespace qel {
namespace {

constexpr IID qel_apo_sfx_interface = "658A4077-B277-4D14-97E1-0356044D8110"_guid;

QEL_RT_DATA constinit APO_REG_PROPERTIES registration =
    make_registration("FC6D7D4E-5D4B-4CF6-AC04-7A585769B45F"_guid, L"qel_apo_sfx", qel_apo_sfx_interface);

constexpr uint32_t no_action_command = 0;

}  // namespace

QEL_RT_CONST constinit const effect_class qel_apo_sfx::description{
    .registration = registration,
    .is_mode_effect = false,
    .done_line = nullptr,
    .keeps_effect_state = false,
};

HRESULT qel_apo_sfx::LockForProcess(UINT32 input_count, APO_CONNECTION_DESCRIPTOR** inputs, UINT32 output_count,
                                    APO_CONNECTION_DESCRIPTOR** outputs) {
    // Posted before the base class locks and without regard to its result, so a lock that fails
    // has posted the command too.
    post_async_command(no_action_command);
    return effect::LockForProcess(input_count, inputs, output_count, outputs);
}

}  // namespace qel
