// The engine's side of a real-time work queue.
#pragma once

#include <functional>
#include <memory>

#include "engine/event.h"

namespace qel::engine {

// Returns once everything posted so far has run and been released; at once when there is no such queue.
void drain_queue(DWORD queue_id);

// Runs `body` on a thread of the queue, and returns once it has run.
void run_on_queue(DWORD queue_id, std::function<void()> body);

// Keeps a queue's thread busy while it lives, so that what is posted meanwhile stays pending.
class queue_hold {
public:
    explicit queue_hold(DWORD queue_id);
    queue_hold(const queue_hold&) = delete;
    ~queue_hold() { released_->set(); }

private:
    std::shared_ptr<event> released_ = std::make_shared<event>();
};

}  // namespace qel::engine
