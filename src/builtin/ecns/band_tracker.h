// Follows the level of the noise in seven bands by minimum statistics, and judges in which of them a frame holds
// speech. Touched only by the thread that processes its instance.
//
// Levels are base-2 logarithms of a power in Q10: 1024 is 3 dB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qel::ecns {

constexpr size_t band_count = 7;

template <class T>
using per_band = std::array<T, band_count>;

struct speech_verdict {
    per_band<bool> is_speech{};
    int32_t speech_score = 0;  // 0 to 39: the more bands hold speech, the higher.
};

class band_tracker {
public:
    speech_verdict update(const per_band<uint64_t>& energies);

private:
    // Until real minima have replaced this level, everything audible counts as speech.
    static constexpr int16_t unknown_level = -32700;

    struct band {
        band() { minima.fill(unknown_level); }

        bool follow_envelope(int32_t frame_level);
        void smooth_level(int32_t frame_level, int32_t smoothing_q15);
        void estimate_noise();

        int16_t peak = 0;    // Rises fast and falls slowly.
        int16_t valley = 0;  // Falls fast and rises slowly.
        int16_t level = 0;
        int16_t noise = unknown_level;
        std::array<int16_t, 9> minima;  // A ring of the lowest levels of the latest windows.
    };

    void track_levels(const per_band<uint64_t>& energies);
    void track_minima();
    speech_verdict judge() const;

    per_band<band> bands_;
    int32_t window_count_ = 1;  // Frames in the window that is being filled.
    size_t window_index_ = 1;   // That window's place in the rings.
};

}  // namespace qel::ecns
