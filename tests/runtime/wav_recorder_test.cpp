#include "runtime/wav_recorder.h"

#include <bcrypt.h>
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "builtin/allocation_ban.h"
#include "runtime/dump_reader.h"
#include "runtime/logged_lines.h"

// The program's own import slots, through which the recorder reaches WriteFile and the system's random source.
extern "C" decltype(&WriteFile) __imp_WriteFile;
extern "C" decltype(&BCryptGenRandom) __imp_BCryptGenRandom;

namespace qel::test {
namespace {

using pcm = std::vector<int16_t>;

template <class Function>
Function exchange_import(Function& slot, Function function) {
    DWORD protection;
    VirtualProtect(&slot, sizeof function, PAGE_READWRITE, &protection);
    return std::exchange(slot, function);
}

// While it lives, a write takes no more than so many bytes.
class full_disk {
public:
    explicit full_disk(DWORD room) {
        room_ = room;
        real_write_ = exchange_import(__imp_WriteFile, write);
    }
    ~full_disk() { exchange_import(__imp_WriteFile, real_write_); }

private:
    static BOOL WINAPI write(HANDLE file, const void* bytes, DWORD count, DWORD* written, OVERLAPPED* position) {
        real_write_(file, bytes, std::min(count, room_), written, position);
        SetLastError(ERROR_DISK_FULL);
        return count <= room_;
    }

    static inline DWORD room_;
    static inline decltype(&WriteFile) real_write_;
};

// While it lives, the system has no random numbers to give.
class no_random_source {
public:
    no_random_source() : real_(exchange_import(__imp_BCryptGenRandom, fail)) {}
    ~no_random_source() { exchange_import(__imp_BCryptGenRandom, real_); }

private:
    static constexpr NTSTATUS unsuccessful = static_cast<NTSTATUS>(0xC0000001);
    static NTSTATUS WINAPI fail(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG) { return unsuccessful; }

    const decltype(&BCryptGenRandom) real_;
};

class wav_recorder_test : public testing::Test {
protected:
    template <class T = int16_t>
    auto record(uint32_t channels, uint32_t rate = 16000) {
        return std::make_unique<wav_recorder<T>>(folder / "take.wav", make_wav_format<T>(channels, rate));
    }

    scratch_folder folder;
    const std::filesystem::path dump = folder / "take.raw";
    logged_lines log;
};

TEST_F(wav_recorder_test, interleaves_planes_without_allocating_and_completes_the_header_at_the_end) {
    auto recorder = record<float>(3, 48000);
    std::vector<float> first{0.1f, 0.2f, 9.0f}, last{-0.1f, -0.2f, 9.0f};
    const std::span<float> planes[]{first, {}, last};
    without_memory([&] {
        recorder->write(planes, 2);
        recorder->flush();
        recorder->write_interleaved(first);
    });
    EXPECT_EQ(audio_dump<float>(dump).data_bytes, 0u);
    EXPECT_EQ(audio_dump<float>(dump).samples.size(), 6u);
    recorder.reset();

    const audio_dump<float> read(dump);
    const wav_format expected{3, 3, 48000, 576000, 12, 32};
    EXPECT_EQ(std::memcmp(&read.format, &expected, sizeof expected), 0);
    EXPECT_EQ(read.data_bytes, 36u);
    EXPECT_EQ(read.samples, (std::vector{0.1f, 0.0f, -0.1f, 0.2f, 0.0f, -0.2f, 0.1f, 0.2f, 9.0f}));
    EXPECT_EQ(log.take(), lines{});
}

TEST_F(wav_recorder_test, holds_an_odd_sample_back_so_that_the_file_descrambles_as_a_whole) {
    auto recorder = record(1);
    for (const pcm& piece : {pcm{1, 2, 3}, pcm{4, 5}, pcm{6}, pcm{7}}) {
        recorder->write_interleaved(piece);
        recorder->flush();
    }
    EXPECT_EQ(audio_dump<int16_t>(dump).samples, (pcm{1, 2, 3, 4, 5, 6}));
    recorder.reset();
    EXPECT_EQ(audio_dump<int16_t>(dump).samples, (pcm{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(audio_dump<int16_t>(dump).data_bytes, 14u);
}

TEST_F(wav_recorder_test, gives_dumps_of_the_same_moment_seeds_of_their_own) {
    uint32_t ever_set = 0, always_set = ~0u;
    for (int i = 0; i < 32; ++i) {
        record(1);
        const uint32_t seed = audio_dump<int16_t>(dump).seed;
        ever_set |= seed;
        always_set &= seed;
    }
    EXPECT_EQ(ever_set, 0x7FFF7FFFu);
    EXPECT_EQ(always_set, 0u);
}

// Each run of refusals is logged once, as it begins.
TEST_F(wav_recorder_test, refuses_the_wrong_channels_and_what_does_not_fit) {
    auto recorder = record(2, 2);  // Holds 16 samples.
    pcm plane(7, 1);
    const std::span<int16_t> planes[]{plane, plane};
    recorder->write(std::span(planes).first(1), 1);
    for (int run = 0; run < 2; ++run) {
        recorder->write(planes, 7);
        recorder->write(planes, 2);
        recorder->write_interleaved(pcm(4, 2));
        recorder->flush();
    }
    recorder.reset();
    EXPECT_EQ(audio_dump<int16_t>(dump).samples, pcm(28, 1));
    const std::string full = "[qel][warn] [wav_recorder] buffer full\n";
    EXPECT_EQ(log.take(), (lines{"[qel][warn] [wav_recorder] inconsist number of channels\n", full, full}));
}

TEST_F(wav_recorder_test, leaves_an_empty_dump_for_a_format_without_channels_or_rate) {
    record(0, 16000)->write({}, 160);
    EXPECT_EQ(std::filesystem::file_size(dump), 108u);
    wav_recorder<float>(folder / "plain", make_wav_format<float>(2, 0)).write_interleaved(std::vector<float>(2));
    EXPECT_EQ(std::filesystem::file_size(folder / "plain.raw"), 108u);
}

TEST_F(wav_recorder_test, counts_only_what_reached_the_file) {
    auto recorder = record(1);
    for (const DWORD room : {0, 6}) {
        recorder->write_interleaved(pcm{1, 2, 3, 4});
        const full_disk disk(room);
        recorder->flush();
    }
    recorder->write_interleaved(pcm{5, 6});
    recorder.reset();
    EXPECT_EQ(audio_dump<int16_t>(dump).samples, (pcm{1, 2, 5, 6}));
    EXPECT_EQ(audio_dump<int16_t>(dump).data_bytes, 8u);
}

TEST_F(wav_recorder_test, keeps_its_samples_whole_in_a_file_without_a_seed_block) {
    auto recorder = [this] {
        const full_disk disk(0);
        return record(1);
    }();
    recorder->write_interleaved(pcm(100, 5));
    recorder.reset();
    EXPECT_EQ(audio_dump<int16_t>(dump, 0).samples, pcm(100, 5));
    EXPECT_EQ(audio_dump<int16_t>(dump, 0).data_bytes, 200u);
    EXPECT_EQ(log.take(), (lines{"[qel][warn] [qel_encryptor] cannot write encrypted seed into file: 112\n",
                                 "[qel][warn] [wav_recorder] cannot write wav header into file: 112\n"}));
}

// Scrambled with no seed, a dump could be read by anyone.
TEST_F(wav_recorder_test, without_a_random_seed_neither_a_recording_nor_a_text_leaves_a_file) {
    const std::filesystem::path text_dump = folder / "text.raw";
    {
        const no_random_source broken;
        auto recorder = record(1);
        recorder->write_interleaved(pcm(100, 5));
        recorder->flush();
        recorder.reset();

        dump_file file(text_dump);
        const qel_encryptor encryptor(file);
        std::string text = "Lib: plain\n";
        encryptor.scramble(std::as_writable_bytes(std::span(text)));
        EXPECT_EQ(file.write_at(encryptor.content_offset(), std::as_bytes(std::span(text))), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(dump));
    EXPECT_FALSE(std::filesystem::exists(text_dump));
    const std::string refused =
        "[qel][warn] [qel_encryptor] error 0xc0000001 returned by BCryptGenRandom, so no dump is written\n";
    EXPECT_EQ(log.take(), (lines{refused, refused}));
}

TEST_F(wav_recorder_test, goes_on_taking_samples_when_its_file_cannot_be_made) {
    wav_recorder<int16_t> recorder(folder / "absent" / "take.wav", make_wav_format<int16_t>(1, 2));
    EXPECT_EQ(log.take().size(), 2u);
    for (int i = 0; i < 3; ++i) {
        recorder.write_interleaved(pcm(8));
        recorder.flush();
    }
    EXPECT_EQ(log.take(), lines{});
}

TEST_F(wav_recorder_test, loses_nothing_when_two_threads_flush_while_a_third_writes) {
    pcm sent(3 * 40'000);
    std::iota(sent.begin(), sent.end(), 0);
    auto recorder = record(1, 48000);
    {
        const auto flush = [&](std::stop_token stop) {
            while (!stop.stop_requested()) recorder->flush();
        };
        const std::jthread first(flush), second(flush);
        for (size_t at = 0; at < sent.size(); at += 3) {
            recorder->write_interleaved(std::span(sent).subspan(at, 3));
            if (at % 300 == 0) std::this_thread::yield();
        }
    }
    recorder.reset();
    EXPECT_TRUE(audio_dump<int16_t>(dump).samples == sent);
}

}  // namespace
}  // namespace qel::test
