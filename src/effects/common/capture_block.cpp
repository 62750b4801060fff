#include "effects/common/capture_block.h"

#include <cstring>
#include <string>

#include "runtime/log.h"
#include "runtime/sample_converters.h"

namespace qel {
namespace {

constexpr size_t periods_of_room = 20;

std::optional<std::wstring> block_name(IMMDevice& device) {
    wchar_t* id = nullptr;
    if (FAILED(device.GetId(&id)) || !id) return std::nullopt;
    const unique_task_memory<wchar_t> owner(id);
    return std::wstring(L"Global\\qel_capture_efx_raw_") + id;
}

template <class Char, class... Arguments>
std::nullopt_t fail(const Char* format, Arguments... arguments) {
    qel_log(log_level::err, format, arguments...);
    return std::nullopt;
}

}  // namespace

std::optional<capture_block> capture_block::create(IMMDevice& device, const WAVEFORMATEX& format) {
    const auto name = block_name(device);
    if (!name) return fail("Failed to get capture device id\n");
    const size_t payload_bytes = periods_of_room * format_of(format).frames_10ms() * format.nChannels * sizeof(float);
    const ULARGE_INTEGER size{.QuadPart = sizeof(capture_efx_raw_block) + payload_bytes};
    unique_handle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, size.HighPart, size.LowPart, name->c_str()));
    if (!mapping) return fail("Failed to create file mapping, err: 0x%08lX\n", GetLastError());
    qel_log(log_level::info, L"Create file mapping %ls\n", name->c_str());
    unique_view view(MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    if (!view) return fail("Failed to map file view, err: 0x%08lX\n", GetLastError());

    capture_block block(std::move(mapping), std::move(view));
    // Another instance's period stays for as long as the header still describes it.
    const capture_efx_raw_block found = block.header();
    block.write_header(format, format_of(found.format) == format_of(format) ? found.frames : 0);
    return block;
}

std::optional<capture_block> capture_block::open(IMMDevice& device) {
    const auto name = block_name(device);
    if (!name) return fail(L"[MFX] Failed to get capture device id\n");
    unique_handle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, name->c_str()));
    if (!mapping) return fail(L"[MFX] Failed to open file mapping %ls, err: 0x%08lX\n", name->c_str(), GetLastError());
    unique_view view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return fail(L"[MFX] Failed to map file view, err: 0x%08lX\n", GetLastError());
    return capture_block(std::move(mapping), std::move(view));
}

// A view is at least a page long, so the header is always there.
capture_block::capture_block(unique_handle mapping, unique_view view)
    : mapping_(std::move(mapping)), view_(std::move(view)) {
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(view_.get(), &region, sizeof region)) return;
    payload_ =
        std::span(static_cast<std::byte*>(view_.get()), region.RegionSize).subspan(sizeof(capture_efx_raw_block));
}

void capture_block::publish(const WAVEFORMATEX& format, std::span<const float> samples) {
    if (!holds(samples.size()) || format.nChannels == 0) return;
    copy_samples(payload_, std::as_bytes(samples));
    write_header(format, static_cast<uint32_t>(samples.size() / format.nChannels));
}

void capture_block::withdraw() {
    write_header(header().format, 0);
}

capture_efx_raw_block capture_block::header() const {
    capture_efx_raw_block copy;
    std::memcpy(&copy, view_.get(), sizeof copy);
    return copy;
}

void capture_block::read(size_t first_sample, std::span<float> samples) const {
    copy_samples(std::as_writable_bytes(samples), payload_.subspan(first_sample * sizeof(float), samples.size_bytes()));
}

void capture_block::write_header(const WAVEFORMATEX& format, uint32_t frames) {
    const capture_efx_raw_block header{format, frames};
    std::memcpy(view_.get(), &header, sizeof header);
}

}  // namespace qel
