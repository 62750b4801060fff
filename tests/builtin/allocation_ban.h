// Makes every allocation fail for as long as the object lives, or only those of at least a given size. The program
// must link allocation_ban.cpp.
#pragma once

#include <cstddef>

namespace qel::test {

class allocation_ban {
public:
    explicit allocation_ban(size_t smallest_refused = 0);
    allocation_ban(const allocation_ban&) = delete;
    allocation_ban& operator=(const allocation_ban&) = delete;
    ~allocation_ban();
};

// The result of an action that finds memory exhausted.
template <class Action>
auto without_memory(Action action) {
    const allocation_ban ban;
    return action();
}

}  // namespace qel::test
