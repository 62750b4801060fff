// Makes the objects of one effect class, plain or aggregated. A factory is a constant of the library, so it is never
// created or destroyed: a reference to it only keeps the library loaded. Any thread may call it.
#pragma once

#include "platform/com.h"

namespace qel {

template <class Effect>
class class_factory final : public implements<IClassFactory> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override { return answer_query(find_interface(iid), object); }

    ULONG AddRef() override {
        ++module_lock_count;
        return ++references_;
    }

    ULONG Release() override {
        const ULONG left = --references_;
        --module_lock_count;
        return left;
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer && iid != __uuidof(IUnknown)) return CLASS_E_NOAGGREGATION;
        return guarded([&] {
            if (!outer) return make_com<Effect>()->QueryInterface(iid, object);
            return ComPtr<IUnknown>(new aggregated_object<Effect>(outer))->QueryInterface(iid, object);
        });
    }

    HRESULT LockServer(BOOL lock) override {
        module_lock_count += lock ? 1 : -1;
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{1};  // The first is the library's own.
};

}  // namespace qel
