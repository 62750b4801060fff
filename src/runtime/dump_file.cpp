#include "runtime/dump_file.h"

namespace qel {

dump_file::dump_file(const std::wstring& path) : path_(path) {
    const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file != INVALID_HANDLE_VALUE) handle_.reset(file);
}

dump_file::~dump_file() {
    if (handle_) FlushFileBuffers(handle_.get());
}

size_t dump_file::write_at(uint64_t offset, std::span<const std::byte> bytes) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, &position);
    return written;
}

void dump_file::discard() {
    if (!handle_) return;
    handle_.reset();
    DeleteFileW(path_.c_str());
}

}  // namespace qel
