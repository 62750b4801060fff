/*
 * Watches and steers what a library asks of the system by overwriting entries in its import table.
 * The replacements count allocations and posted work per thread, and track live blocks and busy
 * workers for the whole process. They can also refuse calls, keep work back or alter the clock.
 * Control objects bound these effects by their lifetime: kept_back_work and refused_allocation act
 * on the thread that creates them, refused_calls and still_system_clock on every thread.
 */
#include "engine/observer.h"

#include <psapi.h>
#include <rtworkq.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <set>
#include <string_view>

#include "engine/event.h"
#include "platform/com.h"
#include "platform/locks.h"

namespace qel::engine {
namespace {

slim_mutex blocks_lock;
// The set's own allocations do not come back through the replacements, as only modules passed to
// observe are changed.
std::set<void*> live_blocks;

std::atomic<int64_t> clock_offset;
std::atomic<int64_t> still_time;  // 0 while the clock runs.

thread_local kept_back_work* kept_back = nullptr;

// Whether each kind is refused, and how many were.
constexpr size_t refusal_kinds = 2;
std::atomic<bool> refusing[refusal_kinds];
std::atomic<uint64_t> refused[refusal_kinds];

constexpr int no_refused_allocation = -1;
// How many more allocations this thread is granted before one is refused.
thread_local int allocations_until_refusal = no_refused_allocation;
thread_local bool allocation_refused = false;

SRWLOCK workers_lock = SRWLOCK_INIT;
CONDITION_VARIABLE worker_rests = CONDITION_VARIABLE_INIT;
std::set<const void*> busy_workers;

bool refuses(refusal what) {
    const auto kind = static_cast<size_t>(what);
    const bool refuse = refusing[kind];
    if (refuse) ++refused[kind];
    return refuse;
}

bool refuses_allocation() {
    // Starting from 2, two calls pass and leave 0. The third is refused, and its decrement leaves
    // -1, the idle value, so just one allocation fails each time this is set.
    if (allocations_until_refusal == no_refused_allocation || allocations_until_refusal-- > 0) return false;
    allocation_refused = true;
    return true;
}

void* counted(void* block) {
    // Failed attempts count too, but a null block is not recorded as live.
    ++this_thread_activity().allocations;
    const std::lock_guard guard(blocks_lock);
    if (block) live_blocks.insert(block);
    return block;
}

void* forgotten(void* block) {
    const std::lock_guard guard(blocks_lock);
    // Runs before the block is really freed. Afterwards another thread could be given the same
    // address, and erasing it then would lose the new block. Null or unknown blocks change
    // nothing.
    live_blocks.erase(block);
    return block;
}

void* observed_malloc(size_t size) {
    return refuses_allocation() ? nullptr : counted(std::malloc(size));
}

void* observed_calloc(size_t count, size_t size) {
    return refuses_allocation() ? nullptr : counted(std::calloc(count, size));
}

void* observed_realloc(void* block, size_t size) {
    // Counts as a new allocation and is not subject to refused_allocation.
    return counted(std::realloc(forgotten(block), size));
}

void observed_free(void* block) {
    std::free(forgotten(block));
}

HRESULT WINAPI observed_put(DWORD queue_id, LONG priority, IRtwqAsyncResult* result) {
    // Refused items return before the count, so posted_commands holds only those let through.
    if (refuses(refusal::work_items)) return E_OUTOFMEMORY;
    ++this_thread_activity().posted_commands;
    this_thread_activity().queue_id = queue_id;
    if (!kept_back) return RtwqPutWorkItem(queue_id, priority, result);
    // The library is told that the item was queued. The captured pointer keeps the result alive
    // until the start runs, whose own return value is dropped.
    kept_back->starts.push_back(
        [=, held = ComPtr<IRtwqAsyncResult>(result)] { RtwqPutWorkItem(queue_id, priority, held.Get()); });
    return S_OK;
}

HRESULT WINAPI observed_allocation(RTWQ_WORKQUEUE_TYPE type, DWORD* queue_id) {
    if (refuses(refusal::work_queues)) return E_OUTOFMEMORY;
    const HRESULT hr = RtwqAllocateWorkQueue(type, queue_id);
    if (SUCCEEDED(hr)) this_thread_activity().queue_id = *queue_id;
    return hr;
}

// A worker is known by the condition that it sleeps on.
void WINAPI observed_wake(CONDITION_VARIABLE* worker) {
    AcquireSRWLockExclusive(&workers_lock);
    // Marked before the wake: the other way round, the worker could finish and report rest first,
    // then stay marked busy. A wake that is kept back also leaves it busy until it is started.
    busy_workers.insert(worker);
    ReleaseSRWLockExclusive(&workers_lock);
    this_thread_activity().worker = worker;
    if (!kept_back) return WakeAllConditionVariable(worker);
    kept_back->starts.push_back([worker] { WakeAllConditionVariable(worker); });
}

BOOL WINAPI observed_sleep(CONDITION_VARIABLE* worker, SRWLOCK* lock, DWORD, ULONG flags) {
    AcquireSRWLockExclusive(&workers_lock);
    // Going to sleep is what counts as rest. The caller's timeout is ignored, and running out of
    // time is reported as an ordinary wake-up.
    busy_workers.erase(worker);
    ReleaseSRWLockExclusive(&workers_lock);
    WakeAllConditionVariable(&worker_rests);
    // A wake-up for work that is already done can slip in just here and leave the worker marked busy. Sleepers must
    // expect to be woken for nothing, so it is made to report again from time to time.
    constexpr DWORD report_interval_ms = 200;
    SleepConditionVariableSRW(worker, lock, report_interval_ms, flags);
    return TRUE;
}

int64_t system_time() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return std::bit_cast<int64_t>(now);
}

void WINAPI observed_clock(FILETIME* time) {
    // Read once, so that the test and the use see the same value if another thread restarts the
    // clock. The offset applies to a stopped clock too.
    const int64_t still = still_time;
    *time = std::bit_cast<FILETIME>((still ? still : system_time()) + clock_offset);
}

template <class T>
T* at(HMODULE library, uint64_t offset) {
    // Offsets in a loaded image count from its base, which is what the module handle points to.
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(library) + offset);
}

template <class Function>
void replace_import(HMODULE library, std::string_view name, Function* replacement) {
    const auto* headers = at<IMAGE_NT_HEADERS>(library, at<IMAGE_DOS_HEADER>(library, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (auto* dll = at<IMAGE_IMPORT_DESCRIPTOR>(library, imports); dll->Name; ++dll) {
        auto* slot = at<Function*>(library, dll->FirstThunk);
        // Two parallel arrays describe each DLL's imports: one keeps the names, the other holds
        // the addresses that calls go through. Both advance together, so a name found in one gives
        // the slot to overwrite in the other.
        for (auto* entry = at<uint64_t>(library, dll->OriginalFirstThunk); *entry; ++entry, ++slot) {
            // Imports by ordinal have no name. The others point to a two-byte hint with the name
            // behind it.
            if (IMAGE_SNAP_BY_ORDINAL(*entry) || name != at<char>(library, *entry + sizeof(WORD))) continue;
            DWORD protection;
            // The loader may have left the table read-only, so it is opened for the write and then
            // given back its earlier protection.
            VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
            *slot = replacement;
            VirtualProtect(slot, sizeof *slot, protection, &protection);
        }
    }
}

}  // namespace

void observe(HMODULE library) {
    replace_import(library, "malloc", observed_malloc);
    replace_import(library, "calloc", observed_calloc);
    replace_import(library, "realloc", observed_realloc);
    replace_import(library, "free", observed_free);
    replace_import(library, "RtwqPutWorkItem", observed_put);
    replace_import(library, "RtwqAllocateWorkQueue", observed_allocation);
    replace_import(library, "WakeAllConditionVariable", observed_wake);
    replace_import(library, "SleepConditionVariableSRW", observed_sleep);
    replace_import(library, "GetSystemTimePreciseAsFileTime", observed_clock);
}

thread_activity& this_thread_activity() {
    thread_local thread_activity activity;
    return activity;
}

kept_back_work::kept_back_work() {
    kept_back = this;
}

kept_back_work::~kept_back_work() {
    // Cleared first, so work posted from now on goes straight through; then the kept starts run in
    // the order they were made.
    kept_back = nullptr;
    for (const auto& start : starts) start();
}

// The total never resets, so the earlier value is noted and count gives only the refusals since
// then.
refused_calls::refused_calls(refusal what) : what_(what), earlier_(refused[static_cast<size_t>(what)]) {
    refusing[static_cast<size_t>(what)] = true;
}

refused_calls::~refused_calls() {
    refusing[static_cast<size_t>(what_)] = false;
}

uint64_t refused_calls::count() const {
    return refused[static_cast<size_t>(what_)] - earlier_;
}

refused_allocation::refused_allocation(int spared) {
    // With 0 the very next allocation on this thread is refused.
    allocations_until_refusal = spared;
    allocation_refused = false;
}

refused_allocation::~refused_allocation() {
    allocations_until_refusal = no_refused_allocation;
}

bool refused_allocation::happened() const {
    return allocation_refused;
}

size_t live_allocations() {
    const std::lock_guard guard(blocks_lock);
    return live_blocks.size();
}

// Wine does not answer GetProcessHandleCount, so every value that a handle is likely to have is tried.
size_t open_handles() {
    size_t count = 0;
    DWORD flags;
    // Handle values are multiples of four. This tries 4 to 16380, and each open one adds 1.
    for (uintptr_t value = 4; value < 16384; value += 4)
        count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags);
    return count;
}

size_t resident_bytes() {
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return memory.WorkingSetSize;
}

void wait_until_resting(const void* worker) {
    bool in_time = true;
    AcquireSRWLockExclusive(&workers_lock);
    while (in_time && busy_workers.contains(worker)) {
        // Sleeping releases the lock, which a worker needs to report its rest. Each wake-up starts
        // the patience afresh, as any worker's rest wakes this wait.
        in_time = SleepConditionVariableSRW(&worker_rests, &workers_lock, patience_ms, 0);
    }
    ReleaseSRWLockExclusive(&workers_lock);
    // Thrown only after the release, since unwinding would not free a plain SRWLOCK.
    if (!in_time) throw std::runtime_error("the worker never came to rest");
}

void shift_system_clock(int64_t units_of_100ns) {
    clock_offset += units_of_100ns;
}

still_system_clock::still_system_clock() {
    // Taken without the offset, which observed_clock adds on every reading.
    still_time = system_time();
}

still_system_clock::~still_system_clock() {
    still_time = 0;
}

}  // namespace qel::engine
