#include "runtime/work_queue.h"

#include "runtime/log.h"

namespace qel {
namespace {

struct qel_async_state : implements<IUnknown> {
    explicit qel_async_state(uint32_t command) : command(command) {}

    const uint32_t command;
};

DWORD WINAPI unlock_and_shut_down(void* queue_id) {
    RtwqUnlockWorkQueue(static_cast<DWORD>(reinterpret_cast<uintptr_t>(queue_id)));
    RtwqShutdown();
    return 0;
}

HRESULT logged(HRESULT hr, const char* failure) {
    if (FAILED(hr)) qel_log(log_level::err, "%s", failure);
    return hr;
}

}  // namespace

class qel_async_callback : public implements<IRtwqAsyncCallback> {
public:
    HRESULT GetParameters(DWORD* flags, DWORD* queue) override {
        if (!flags || !queue) return E_POINTER;
        *flags = 0;
        *queue = queue_id;
        return S_OK;
    }

    HRESULT Invoke(IRtwqAsyncResult* result) override {
        ComPtr<IUnknown> object, state;
        HRESULT hr = logged(result->GetObject(&object), "fail to get aysnc callback object\n");
        if (SUCCEEDED(hr)) hr = logged(result->GetState(&state), "fail to get aysnc state object\n");
        if (FAILED(hr)) return hr;

        const uint32_t command = static_cast<qel_async_state*>(state.Get())->command;
        hr = guarded([&] { static_cast<async_target*>(object.Get())->handle_async_command(command); });
        result->SetStatus(hr);
        return hr;
    }

    DWORD queue_id = 0;
};

rt_work_queue::rt_work_queue(DWORD queue_id) : async_callback_(make_com<qel_async_callback>()) {
    RtwqStartup();
    if (queue_id == 0) {
        const HRESULT hr = RtwqAllocateWorkQueue(RTWQ_STANDARD_WORKQUEUE, &queue_id);
        owned_ = SUCCEEDED(logged(hr, "fail to allocate work queue\n"));
        if (!owned_) return;
    }
    async_callback_->queue_id = queue_id;
}

rt_work_queue::~rt_work_queue() {
    if (!owned_) {
        RtwqShutdown();
        return;
    }
    // Unlocking never returns on a thread of the queue itself, and the last reference to our owner may drop on any of
    // them. So a thread of our own always does it; should none be had, leaking the queue is better than hanging.
    run_detached(unlock_and_shut_down, reinterpret_cast<void*>(uintptr_t{async_callback_->queue_id}));
}

bool rt_work_queue::post(async_target& target, uint32_t command) noexcept {
    // Without a queue, which its allocation has told, every command is lost.
    if (async_callback_->queue_id == 0) return false;
    // A state that cannot be allocated fails the result with it.
    const char* failure = "fail to create RT work queue result\n";
    guarded([&] { failure = queue_command(target, command); });
    const bool failed = failure != nullptr;
    // A run of failures is told when it begins, not at each one.
    if (failing_.exchange(failed) != failed && failed) {
        qel_log(log_level::err, "%s", failure);
        qel_log(log_level::err, "fail to create RT work queue result");
    }
    return !failed;
}

const char* rt_work_queue::queue_command(async_target& target, uint32_t command) {
    const auto state = make_com<qel_async_state>(command);
    ComPtr<IRtwqAsyncResult> result;
    if (FAILED(RtwqCreateAsyncResult(&target, async_callback_.Get(), state.Get(), &result))) {
        return "fail to create RT work queue result\n";
    }
    if (FAILED(RtwqPutWorkItem(async_callback_->queue_id, 0, result.Get()))) return "fail to put RT work queue work\n";
    return nullptr;
}

}  // namespace qel
