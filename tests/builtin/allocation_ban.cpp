#include "builtin/allocation_ban.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t nothing_refused = SIZE_MAX;
std::size_t smallest_refused = nothing_refused;

}  // namespace

qel::test::allocation_ban::allocation_ban(std::size_t smallest) {
    smallest_refused = smallest;
}

qel::test::allocation_ban::~allocation_ban() {
    smallest_refused = nothing_refused;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return size >= smallest_refused ? nullptr : std::malloc(size);
}

void* operator new(std::size_t size) {
    if (void* memory = operator new(size, std::nothrow)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
