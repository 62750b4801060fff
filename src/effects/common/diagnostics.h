// What the effects' dumps and timing lists have in common. A real-time thread makes and writes each of them; the work
// queue may flush the dumps.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/media_type.h"
#include "runtime/clock.h"
#include "runtime/data_folder.h"
#include "runtime/time_list_profiler.h"
#include "runtime/wav_recorder.h"

namespace qel {

// An object that one thread makes when it is first needed, and that others use from then on.
template <class T>
class made_on_demand {
public:
    template <class... Arguments>
    T& make_once(Arguments&&... arguments) {
        if (!owner_) shared_ = (owner_ = std::make_unique<T>(std::forward<Arguments>(arguments)...)).get();
        return *owner_;
    }

    // Null until it is made.
    T* get() const { return shared_; }

private:
    std::unique_ptr<T> owner_;
    std::atomic<T*> shared_{nullptr};
};

// A recorder for the file "<stamp><suffix>" of the data folder.
template <class T>
struct dump : wav_recorder<T> {
    dump(const std::wstring& stamp, const wchar_t* suffix, stream_format format)
        : wav_recorder<T>(data_folder + (L'\\' + stamp) + suffix,
                          make_wav_format<T>(format.channels, format.sample_rate)) {}

    // Stops the dump when the samples to come are of another format.
    void follow(stream_format format) { this->follow_format(make_wav_format<T>(format.channels, format.sample_rate)); }
};

// A timing list of the calls that one real-time thread makes.
class call_timing {
public:
    call_timing(const char* name, const std::wstring& stamp)
        : profiler_(name, stamp, time_list_kind::real_time_calls) {}

    void enter(std::string tag = {}) {
        const uint64_t now_ns = monotonic_ns();
        record_ = {};
        record_.tag = std::move(tag);
        record_.apo_entry_diff = now_ns - std::exchange(entry_time_ns_, now_ns);
    }

    void leave(const std::string& tag_suffix = {}) {
        record_.apo_diff = monotonic_ns() - entry_time_ns_;
        record_.tag += tag_suffix;
        profiler_.write(record_);
    }

    // For a call of which only the arrival matters.
    void note_arrival(std::string tag) {
        enter(std::move(tag));
        profiler_.write(record_);
    }

private:
    time_list_profiler profiler_;
    profiling_record record_;
    // The first call has none before it, so its gap counts from the making of the list, not from the clock's start.
    uint64_t entry_time_ns_ = monotonic_ns();
};

}  // namespace qel
