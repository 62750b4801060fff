// Windows' audio signal-processing modes, and what they are called here. Constants; any thread.
#pragma once

#include <optional>

#include "params/processing_modes.h"
#include "platform/apo_interfaces.h"

namespace qel {

struct signal_processing_mode {
    GUID id;
    const char* name;
    std::optional<processing_mode> index;  // For the effects that tell all six tunable modes apart.
};

constexpr signal_processing_mode signal_processing_modes[] = {
    {AUDIO_SIGNALPROCESSINGMODE_DEFAULT, "default", processing_mode::default_mode},
    {AUDIO_SIGNALPROCESSINGMODE_RAW, "raw", processing_mode::raw},
    {AUDIO_SIGNALPROCESSINGMODE_COMMUNICATIONS, "communications", processing_mode::communications},
    {AUDIO_SIGNALPROCESSINGMODE_SPEECH, "speech", processing_mode::speech},
    {AUDIO_SIGNALPROCESSINGMODE_MEDIA, "media", processing_mode::media},
    {AUDIO_SIGNALPROCESSINGMODE_MOVIE, "movie", processing_mode::movie},
    {AUDIO_SIGNALPROCESSINGMODE_NOTIFICATION, "notification", std::nullopt},
    {AUDIO_SIGNALPROCESSINGMODE_FAR_FIELD_SPEECH, "far_field_speech", std::nullopt},
};

inline signal_processing_mode find_signal_processing_mode(const GUID& id) {
    for (const signal_processing_mode& mode : signal_processing_modes) {
        if (mode.id == id) return mode;
    }
    return {id, "unknown", std::nullopt};
}

inline const char* signal_processing_mode_name(const GUID& id) {
    return find_signal_processing_mode(id).name;
}

}  // namespace qel
