#include "builtin/allocation_ban.h"

#include <cstdlib>
#include <new>

namespace {

bool banned = false;

}  // namespace

qel::test::allocation_ban::allocation_ban() {
    banned = true;
}

qel::test::allocation_ban::~allocation_ban() {
    banned = false;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return banned ? nullptr : std::malloc(size);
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
