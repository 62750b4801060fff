// What the tests of the effects start from: the library installed and loaded, an endpoint, and the captured log.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>

#include "call/signals.h"
#include "engine/event.h"
#include "engine/hosted_effect.h"
#include "engine/log_capture.h"
#include "libraries/stand_in.h"

namespace qel::test {

using namespace engine;

inline const property all_log_levels{a(9999), 0x11F};
inline const property dumps_on{a(9998), 1};
inline const property timing_on{a(9973), 1};
inline const property processing_on{a(9997), 1};

// Fails at the first sample that differs, instead of printing seconds of audio.
inline testing::AssertionResult same_samples(std::span<const float> actual, std::span<const float> expected) {
    // Checked first, because mismatch would stop quietly at the end of the shorter range.
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure() << actual.size() << " samples instead of " << expected.size();
    }
    // Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, neither of which == on
    // floats does.
    const auto bits_of = [](float sample) { return bits(sample); };
    const auto [found, wanted] = std::ranges::mismatch(actual, expected, {}, bits_of, bits_of);
    if (found == actual.end()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sample " << found - actual.begin() << " is " << *found << ", not "
                                       << *wanted;
}

// Exclusive use of the folder that dumps and timing lists go to, which every process of the Wine prefix shares. What
// appears in it meanwhile is removed afterwards.
class diagnostics_folder {
public:
    // The order matters: the turn is taken before the folder is looked at, and the snapshot is
    // taken last. The raw dump has a fixed name without a stamp, so new_files would not see one
    // left over and it is removed here.
    diagnostics_folder() {
        // A mutex belongs to the thread that waited for it, so the destructor has to run on this
        // same thread. If its last owner died without releasing it, the wait still obtains it.
        WaitForSingleObject(turn_.get(), INFINITE);
        std::filesystem::create_directories(path / "time_list");
        std::filesystem::remove(path / "uplink_algo_dump.raw");
        earlier_ = new_files();
    }

    ~diagnostics_folder() {
        std::error_code ignored;
        // Cleaning up comes before the release, or the next owner would count these files among
        // its earlier ones. A file that cannot be removed is passed over.
        for (const auto& file : new_files()) std::filesystem::remove(file, ignored);
        ReleaseMutex(turn_.get());
    }

    // The new file whose name is a time stamp and this suffix.
    std::filesystem::path operator[](const std::string& suffix) const {
        // The suffix is everything after the 17 digits and must match whole. If several files fit,
        // the first in path order is returned.
        for (const auto& file : new_files()) {
            if (file.filename().string().substr(stamp_digits) == suffix) return file;
        }
        throw std::runtime_error("no file ends in " + suffix);
    }

    const std::filesystem::path path = L"C:\\ProgramData\\Quelvara";

private:
    static constexpr size_t stamp_digits = 17;

    std::set<std::filesystem::path> new_files() const {
        std::set<std::filesystem::path> files;
        for (const auto& folder : {path, path / "time_list"}) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                // The first character that is not a digit must be at index 17. A name of digits
                // alone gives npos and is skipped, as is the time_list folder itself.
                const bool stamped = entry.path().filename().string().find_first_not_of("0123456789") == stamp_digits;
                if (stamped && !earlier_.contains(entry)) files.insert(entry);
            }
        }
        return files;
    }

    // Created without taking ownership, so the constructor's wait works alike whether or not the
    // mutex existed already.
    unique_handle turn_{CreateMutexW(nullptr, FALSE, L"qel_diagnostics_folder")};
    std::set<std::filesystem::path> earlier_;
};

class effect_fixture : public testing::Test {
protected:
    effect_fixture() {
        std::filesystem::create_directory(library / "custom");
        use_custom_folder(device);
    }

    void use_custom_folder(endpoint& other) const {
        other[store::defaults].set({b(6), 0, VT_LPWSTR, (library / "custom").wstring()});
    }

    void tune(const std::vector<property>& settings) { device[store::defaults].set(settings); }
    void write_custom(const char* file_name, const std::string& text) {
        write_file(library / "custom" / file_name, text);
    }

    // Both put a stand-in library beside the effects under that name.
    library_control& add_media_library(const wchar_t* name) {
        return *stand_ins_.emplace_back(L"media_library.dll", library / name);
    }
    library_control& add_comp_library(const wchar_t* name) {
        return *stand_ins_.emplace_back(L"comp_library.dll", library / name);
    }
    library_control& add_eq_library(const wchar_t* name) {
        return *stand_ins_.emplace_back(L"eq_library.dll", library / name);
    }

    testing::AssertionResult logged(std::string_view text) const {
        return log.count(text) > 0 ? testing::AssertionSuccess()
                                   : testing::AssertionFailure() << "not logged: " << text;
    }

    log_capture log;
    installation library;
    endpoint device;

private:
    // A deque does not move its elements when it grows at the end, so adding another library
    // leaves the earlier ones in place.
    std::deque<stand_in> stand_ins_;
};

// Keeps every block that a stand-in library is given.
template <class T>
struct heard_blocks {
    // A control has one context and one callback per sample type, so this takes the place of an
    // earlier listener. The object must not move while the library processes.
    explicit heard_blocks(library_control& control) {
        control.context = this;
        if constexpr (std::is_same_v<T, float>) {
            control.on_process_float = hear;
        } else {
            control.on_process_int16 = hear;
        }
    }

    static void hear(void* context, const library_blocks<T>& blocks) {
        // Blocks are joined end to end per channel, so an index counts samples since the first
        // call. The loop runs over the kept channels, so the given blocks must have at least three
        // inputs and two references.
        const auto append = [](auto& kept, const auto& given) {
            for (size_t i = 0; i < kept.size(); ++i) kept[i].insert(kept[i].end(), given[i].begin(), given[i].end());
        };
        append(static_cast<heard_blocks*>(context)->inputs, blocks.inputs);
        append(static_cast<heard_blocks*>(context)->references, blocks.references);
    }

    std::array<std::vector<T>, 3> inputs;
    std::array<std::vector<T>, 2> references;
};

}  // namespace qel::test
