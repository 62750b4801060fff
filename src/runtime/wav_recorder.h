// Records the audio at one point of an effect into a scrambled RIFF/WAVE file. One audio thread writes, which only
// copies into a ring; any other threads flush the ring to the file. Nothing allocates after construction.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "platform/locks.h"
#include "runtime/dump_file.h"
#include "runtime/encryptor.h"
#include "runtime/ring_buffer.h"

namespace qel {

// The "fmt " chunk, laid out as PCMWAVEFORMAT.
struct wav_format {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t sample_rate;
    uint32_t bytes_per_second;
    uint16_t block_align;
    uint16_t bits_per_sample;

    friend bool operator==(const wav_format&, const wav_format&) = default;
};

template <class T>
constexpr wav_format make_wav_format(uint32_t channels, uint32_t sample_rate) {
    constexpr uint16_t pcm = 1, ieee_float = 3;
    const auto frame_bytes = static_cast<uint16_t>(channels * sizeof(T));
    return {std::is_floating_point_v<T> ? ieee_float : pcm,
            static_cast<uint16_t>(channels),
            sample_rate,
            sample_rate * frame_bytes,
            frame_bytes,
            8 * sizeof(T)};
}

// T is int16_t or float.
template <class T>
class wav_recorder {
public:
    // The path's extension is replaced by ".raw". A file that cannot be written is logged, and takes samples in vain.
    // Without a random seed to scramble with, no file is left and the recorder takes nothing.
    wav_recorder(std::wstring path, const wav_format& format);

    // Writes what is left, and the sizes into the header, which says 0 until then.
    ~wav_recorder();

    // Takes one plane for each channel; an empty plane is silence. What does not fit is refused whole, and logged when
    // the refusals begin.
    void write(std::span<const std::span<T>> planes, size_t frames);
    void write_interleaved(std::span<const T> samples);

    // The header describes one format. Once the samples offered are of another, the dump stops with a log line: the
    // file keeps what came before, and takes nothing more.
    void follow_format(const wav_format& format);

    // Moves what the ring holds to the file.
    void flush();

private:
    enum class refusal : uint8_t { none, wrong_channels, no_room };

    bool admits(size_t channels, size_t samples);
    void write_header();
    void write_samples(size_t count);

    const wav_format format_;
    ring_buffer<T> ring_;
    std::atomic<bool> stopped_{false};                  // Takes no more samples.
    std::atomic<refusal> last_refusal_{refusal::none};  // Of the last write.

    slim_mutex flush_lock_;  // Guards all below.
    dump_file file_;
    const qel_encryptor encryptor_;
    std::array<T, 8192> scratch_;
    uint64_t data_bytes_ = 0;
};

}  // namespace qel
