// A diagnostic file that is being written, by one thread at a time. Others may read it meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/handles.h"

namespace qel {

class dump_file {
public:
    // Replaces any file of that name. If it cannot be created, every write fails.
    explicit dump_file(const std::wstring& path);
    ~dump_file();

    // Returns how many bytes reached the file; when that is not all of them, GetLastError says why.
    size_t write_at(uint64_t offset, std::span<const std::byte> bytes);

    // Closes and removes the file. Every write fails from then on.
    void discard();

private:
    const std::wstring path_;
    unique_handle handle_;
};

}  // namespace qel
