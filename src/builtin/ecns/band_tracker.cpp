#include "builtin/ecns/band_tracker.h"

#include <numeric>

#include "builtin/ecns/fixed_point.h"

namespace qel::ecns {
namespace {

constexpr int32_t window_len = 10;
constexpr int32_t track_fast_q15 = 29819;           // 0.91
constexpr int32_t track_slow_q15 = 31785;           // 0.97
constexpr int32_t steady_smoothing_q15 = 27853;     // 0.85
constexpr int32_t modulated_smoothing_q15 = 19661;  // 0.6
constexpr int32_t one_seventh_q15 = 4681;

constexpr int32_t level_floor = -31744;
constexpr int32_t noise_floor = level_floor + 2048;
constexpr int32_t modulation_thd = 840;

// How far a band's level must lie above its noise to count as speech, and the points that it then scores. The last
// entries are for the mean over the bands.
constexpr std::array<int32_t, band_count + 1> ns_band_thresholds{1408, 1408, 1408, 1024, 1024, 1024, 1024, 896};
constexpr std::array<int32_t, band_count + 1> ns_band_weights{2, 6, 6, 5, 4, 3, 3, 10};

int32_t rounded_product(int32_t difference, int32_t factor_q15) {
    return (difference * factor_q15 + (1 << 14)) >> 15;
}

// log2(energy) - 32, from the leading nine bits of the energy.
int32_t level_of(uint64_t energy) {
    const int32_t shift = std::max(static_cast<int32_t>(std::bit_width(energy)) - 9, 0);
    const int32_t leading = std::max(static_cast<int32_t>(energy >> shift), 1);
    return (ecns_log2_q16(leading) + ((shift - 16) << 16) + 32) >> 6;
}

}  // namespace

speech_verdict band_tracker::update(const per_band<uint64_t>& energies) {
    track_levels(energies);
    track_minima();
    return judge();
}

// While any band is modulated, as it is by speech, all levels follow the signal more closely.
void band_tracker::track_levels(const per_band<uint64_t>& energies) {
    per_band<int32_t> levels;
    std::ranges::transform(energies, levels.begin(), level_of);
    bool is_modulated = false;
    for (size_t b = 0; b < band_count; ++b) is_modulated |= bands_[b].follow_envelope(levels[b]);
    const int32_t smoothing_q15 = is_modulated ? modulated_smoothing_q15 : steady_smoothing_q15;
    for (size_t b = 0; b < band_count; ++b) bands_[b].smooth_level(levels[b], smoothing_q15);
}

void band_tracker::track_minima() {
    if (window_count_ == window_len) {
        window_count_ = 0;
        window_index_ = (window_index_ + 1) % bands_.front().minima.size();
        for (band& each : bands_) {
            each.estimate_noise();
            each.minima[window_index_] = each.level;
        }
    }
    for (band& each : bands_) each.minima[window_index_] = std::min(each.minima[window_index_], each.level);
    ++window_count_;
}

speech_verdict band_tracker::judge() const {
    speech_verdict verdict;
    int32_t mean_snr = 0;
    for (size_t b = 0; b < band_count; ++b) {
        const int32_t snr = sat16(bands_[b].level - bands_[b].noise);
        mean_snr += rounded_product(snr, one_seventh_q15);
        verdict.is_speech[b] = snr > ns_band_thresholds[b];
        if (verdict.is_speech[b]) verdict.speech_score += ns_band_weights[b];
    }
    if (mean_snr > ns_band_thresholds.back()) verdict.speech_score += ns_band_weights.back();
    return verdict;
}

// Returns whether the band is modulated.
bool band_tracker::band::follow_envelope(int32_t frame_level) {
    const auto follow = [frame_level](int16_t tracker, bool is_fast) {
        const int32_t lag = rounded_product(tracker - frame_level, is_fast ? track_fast_q15 : track_slow_q15);
        return static_cast<int16_t>(frame_level + lag);
    };
    peak = follow(peak, frame_level > peak);
    valley = follow(valley, frame_level < valley);
    return peak - valley > modulation_thd;
}

// The lag wraps in 16 bits when the level leaps across most of its range in one frame.
void band_tracker::band::smooth_level(int32_t frame_level, int32_t smoothing_q15) {
    const auto lag = static_cast<int16_t>(rounded_product(level - frame_level, smoothing_q15));
    level = static_cast<int16_t>(std::max(frame_level + lag, level_floor));
}

// The mean of the four lowest minima.
void band_tracker::band::estimate_noise() {
    std::array<int16_t, 4> lowest;
    std::ranges::partial_sort_copy(minima, lowest);
    const int32_t mean = (std::accumulate(lowest.begin(), lowest.end(), 0) + 2) >> 2;
    noise = static_cast<int16_t>(std::max(mean, noise_floor));
}

}  // namespace qel::ecns
