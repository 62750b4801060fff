// Reads dump files back without the private key: the first word of the content is known, and gives the seed away.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scratch_folder.h"
#include "runtime/wav_recorder.h"

namespace qel::test {

constexpr size_t seed_block_bytes = 64;

template <class T>
T value_at(std::string_view bytes, size_t offset) {
    if (offset + sizeof(T) > bytes.size()) throw std::out_of_range("the dump is too short");
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

struct plain_dump {
    uint32_t seed;
    std::string content;
};

// `opening` is the first four characters of the content: "RIFF" for audio, "Lib:" for the algorithm dump.
inline plain_dump descramble(const std::filesystem::path& path, std::string_view opening,
                             size_t content_offset = seed_block_bytes) {
    std::string content = read_file(path).substr(content_offset);
    const uint32_t seed = value_at<uint32_t>(content, 0) ^ value_at<uint32_t>(opening, 0);
    for (size_t i = 0; i < content.size() / 4 * 4; ++i) content[i] ^= static_cast<char>(seed >> 8 * (i % 4));
    return {seed, content};
}

template <class T>
struct audio_dump {
    explicit audio_dump(const std::filesystem::path& path, size_t content_offset = seed_block_bytes) {
        const auto [found_seed, image] = descramble(path, "RIFF", content_offset);
        seed = found_seed;
        format = value_at<wav_format>(image, 20);
        data_bytes = value_at<uint32_t>(image, 40);
        if (image.substr(8, 8) != "WAVEfmt " || value_at<uint32_t>(image, 16) != 16 || image.substr(36, 4) != "data" ||
            value_at<uint32_t>(image, 4) != data_bytes + 36) {
            throw std::runtime_error("the dump's header is malformed");
        }
        for (size_t at = 44; at < image.size(); at += sizeof(T)) samples.push_back(value_at<T>(image, at));
    }

    std::vector<T> channel(size_t index) const {
        std::vector<T> plane;
        for (size_t i = index; i < samples.size(); i += format.channels) plane.push_back(samples[i]);
        return plane;
    }

    uint32_t seed;
    wav_format format;
    uint32_t data_bytes;     // What the header says.
    std::vector<T> samples;  // What the file holds, interleaved.
};

}  // namespace qel::test
