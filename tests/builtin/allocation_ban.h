// Makes every allocation fail for as long as the object lives. The program must link allocation_ban.cpp.
#pragma once

namespace qel::test {

class allocation_ban {
public:
    allocation_ban();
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
