/*
 * Posts functions to a work queue as callback objects and, where the caller must know that they
 * ran, blocks it on an event. The posted function and the waiting side share ownership of that
 * event, so it stays valid whichever of them finishes last.
 */
#include "engine/work_queue.h"

#include <rtworkq.h>

#include "platform/com.h"

namespace qel::engine {
namespace {

// Does not count as a live object, since the queue lets go of it only after the waiter has gone on.
class queue_task final : public IRtwqAsyncCallback {
public:
    explicit queue_task(std::function<void()> body) : body_(std::move(body)) {}

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT Invoke(IRtwqAsyncResult*) override { return guarded(body_); }

private:
    // Starts at zero because the ComPtr in post takes the first reference.
    std::atomic<ULONG> references_{0};
    std::function<void()> body_;
};

bool post(DWORD queue_id, std::function<void()> body) {
    const ComPtr<queue_task> task = new queue_task(std::move(body));
    ComPtr<IRtwqAsyncResult> result;
    return SUCCEEDED(RtwqCreateAsyncResult(nullptr, task.Get(), nullptr, &result)) &&
           SUCCEEDED(RtwqPutWorkItem(queue_id, 0, result.Get()));
}

}  // namespace

void drain_queue(DWORD queue_id) {
    const auto reached = std::make_shared<event>();
    // Waits only if the post succeeded, since otherwise nothing would set the event.
    if (post(queue_id, [reached] { reached->set(); })) reached->wait();
}

void run_on_queue(DWORD queue_id, std::function<void()> body) {
    const auto done = std::make_shared<event>();
    const bool posted = post(queue_id, [done, body = std::move(body)] {
        // The HRESULT is dropped, so the caller learns that the body ended but not whether it
        // failed.
        guarded(body);
        done->set();
    });
    if (!posted) throw std::runtime_error("cannot post to the queue");
    done->wait();
}

queue_hold::queue_hold(DWORD queue_id) {
    // The item owns a share of the event, as it may still be returning from wait when the hold is
    // gone.
    post(queue_id, [released = released_] { released->wait(); });
}

}  // namespace qel::engine
