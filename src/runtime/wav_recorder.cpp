#include "runtime/wav_recorder.h"

#include <algorithm>

#include "runtime/log.h"

namespace qel {
namespace {

constexpr uint32_t buffered_seconds = 3;
constexpr size_t scrambled_word_bytes = 4;

struct wav_header {
    char riff_tag[4]{'R', 'I', 'F', 'F'};
    uint32_t riff_bytes;
    char wave_tag[4]{'W', 'A', 'V', 'E'};
    char format_tag[4]{'f', 'm', 't', ' '};
    uint32_t format_bytes = sizeof(wav_format);
    wav_format format;
    char data_tag[4]{'d', 'a', 't', 'a'};
    uint32_t data_bytes;
};

static_assert(sizeof(wav_header) == 44);
constexpr uint32_t header_bytes_in_riff = sizeof(wav_header) - offsetof(wav_header, wave_tag);

std::wstring with_raw_extension(std::wstring path) {
    path.erase(std::min(path.rfind(L'.'), path.size()));
    return path + L".raw";
}

}  // namespace

template <class T>
wav_recorder<T>::wav_recorder(std::wstring path, const wav_format& format)
    : format_(format),
      ring_(ring_bits_for(format.channels * format.sample_rate * buffered_seconds)),
      file_(with_raw_extension(std::move(path))),
      encryptor_(file_) {
    stopped_ = !encryptor_.seeded();
    write_header();
}

template <class T>
wav_recorder<T>::~wav_recorder() {
    write_samples(ring_.fill());
    write_header();
}

template <class T>
void wav_recorder<T>::write(std::span<const std::span<T>> planes, size_t frames) {
    const size_t channels = planes.size();
    if (!admits(channels, channels * frames)) return;
    size_t frame = 0, channel = 0;
    ring_.write_with(channels * frames, [&](std::span<T> piece, size_t) {
        for (T& sample : piece) {
            sample = planes[channel].empty() ? T{} : planes[channel][frame];
            if (++channel < channels) continue;
            channel = 0;
            ++frame;
        }
    });
}

template <class T>
void wav_recorder<T>::write_interleaved(std::span<const T> samples) {
    if (admits(format_.channels, samples.size())) ring_.write(samples);
}

template <class T>
void wav_recorder<T>::follow_format(const wav_format& format) {
    if (format == format_ || stopped_.exchange(true)) return;
    qel_log(log_level::warn,
            "[wav_recorder] samples of %u channels at %u Hz do not fit the header, so the dump stops\n",
            format.channels, format.sample_rate);
}

template <class T>
void wav_recorder<T>::flush() {
    // Half a word waits for its other half, so that the scrambling stays on the file's grid of words.
    constexpr size_t samples_per_word = scrambled_word_bytes / sizeof(T);
    const std::lock_guard guard(flush_lock_);
    write_samples(ring_.fill() / samples_per_word * samples_per_word);
}

// A stopped dump takes nothing, silently. A writer that goes on being refused, as behind a stalled flush, is told when
// that begins, not in every period.
template <class T>
bool wav_recorder<T>::admits(size_t channels, size_t samples) {
    if (stopped_) return false;
    const refusal reason = channels != format_.channels   ? refusal::wrong_channels
                           : samples > ring_.free_space() ? refusal::no_room
                                                          : refusal::none;
    if (last_refusal_.exchange(reason) != reason) {
        if (reason == refusal::wrong_channels)
            qel_log(log_level::warn, "[wav_recorder] inconsist number of channels\n");
        if (reason == refusal::no_room) qel_log(log_level::warn, "[wav_recorder] buffer full\n");
    }
    return reason == refusal::none;
}

template <class T>
void wav_recorder<T>::write_header() {
    if (!encryptor_.seeded()) return;
    const auto data_bytes = static_cast<uint32_t>(data_bytes_);
    wav_header header{.riff_bytes = data_bytes + header_bytes_in_riff, .format = format_, .data_bytes = data_bytes};
    const auto bytes = std::as_writable_bytes(std::span(&header, 1));
    encryptor_.scramble(bytes);
    if (file_.write_at(encryptor_.content_offset(), bytes) == bytes.size()) return;
    qel_log(log_level::warn, "[wav_recorder] cannot write wav header into file: %d\n",
            static_cast<int>(GetLastError()));
}

template <class T>
void wav_recorder<T>::write_samples(size_t count) {
    while (count > 0) {
        const std::span<T> chunk = std::span(scratch_).first(std::min(count, scratch_.size()));
        ring_.read(chunk);
        count -= chunk.size();

        const auto bytes = std::as_writable_bytes(chunk);
        encryptor_.scramble(bytes);
        const size_t written = file_.write_at(encryptor_.content_offset() + sizeof(wav_header) + data_bytes_, bytes);
        // A word that was cut short is not counted, and the next chunk overwrites it.
        data_bytes_ += written == bytes.size() ? written : written - written % scrambled_word_bytes;
    }
}

template class wav_recorder<int16_t>;
template class wav_recorder<float>;

}  // namespace qel
