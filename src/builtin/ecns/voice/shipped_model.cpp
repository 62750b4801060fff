// Embeds the model file, whose path the build gives as QEL_VOICE_MODEL_FILE, in read-only data.
#include "builtin/ecns/voice/voice_model.h"

#ifdef _WIN32
asm(".section .rdata, \"dr\"");
#else
asm(".section .rodata");
#endif
asm(".balign 64\n"
    "qel_voice_model: .incbin \"" QEL_VOICE_MODEL_FILE
    "\"\n"
    ".text");

extern "C" [[gnu::visibility("hidden")]] const std::byte qel_voice_model[];

namespace qel::ecns {

static_assert(QEL_VOICE_MODEL_FILE_SIZE == stored_model_size);

stored_model shipped_model() {
    return stored_model(qel_voice_model, stored_model_size);
}

}  // namespace qel::ecns
