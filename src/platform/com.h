// COM plumbing: reference counts, QueryInterface and aggregation, and the one place where exceptions become HRESULTs.
//
// A class derives from its interfaces and says which it answers through `IUnknown* find_interface(REFIID)`;
// com_object<T> adds the three methods of IUnknown. Counts are atomic, so any thread may hold references.
#pragma once

#include <objbase.h>
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/module_lock.h"

namespace qel {

// Beware of MinGW's ComPtr::Attach, which adds a reference instead of taking one over.
using Microsoft::WRL::ComPtr;

// Runs the body of a COM method, a command or a thread, from none of which an exception may escape.
template <class Body>
HRESULT guarded(Body&& body) noexcept {
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The face of `object` that `iid` names among the listed ones, or null.
template <class... Interfaces, class Object>
IUnknown* find_among(Object* object, REFIID iid) {
    IUnknown* found = nullptr;
    ((iid == __uuidof(Interfaces) && (found = static_cast<Interfaces*>(object))) || ...);
    return found;
}

// Base of a class that answers IUnknown and the listed interfaces.
template <class First, class... Others>
struct implements : First, Others... {
    IUnknown* find_interface(REFIID iid) {
        return iid == __uuidof(IUnknown) ? static_cast<First*>(this) : find_among<First, Others...>(this, iid);
    }
};

// Completes a QueryInterface with the face that was found, if any.
inline HRESULT answer_query(IUnknown* found, void** object) {
    if (!object) return E_POINTER;
    *object = found;
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

// Counts the references to an object, which holds a module lock for as long as it lives.
class reference_count {
public:
    reference_count() { ++module_lock_count; }

    ULONG add() { return ++count_; }

    template <class Object>
    ULONG release(Object* object) {
        if (const ULONG left = --count_) return left;
        delete object;
        // Last of all: from here on the library may be unloaded.
        --module_lock_count;
        return 0;
    }

private:
    std::atomic<ULONG> count_{0};
};

template <class T>
class com_object final : public T {
public:
    template <class... Arguments>
    explicit com_object(Arguments&&... arguments) : T(std::forward<Arguments>(arguments)...) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return answer_query(T::find_interface(iid), object); }
    ULONG AddRef() override { return references_.add(); }
    ULONG Release() override { return references_.release(this); }

private:
    reference_count references_;
};

// The inner unknown of an aggregated T, whose own faces hand IUnknown's methods to the outer object.
template <class T>
class aggregated_object final : public IUnknown {
public:
    explicit aggregated_object(IUnknown* outer) : contained_(outer) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return answer_query(iid == __uuidof(IUnknown) ? this : contained_.find_interface(iid), object);
    }
    ULONG AddRef() override { return references_.add(); }
    ULONG Release() override { return references_.release(this); }

private:
    struct contained final : T {
        explicit contained(IUnknown* outer) : outer(outer) {}
        HRESULT QueryInterface(REFIID iid, void** object) override { return outer->QueryInterface(iid, object); }
        ULONG AddRef() override { return outer->AddRef(); }
        ULONG Release() override { return outer->Release(); }

        IUnknown* outer;
    };

    contained contained_;
    reference_count references_;
};

template <class T>
using com_ref = ComPtr<com_object<T>>;

template <class T, class... Arguments>
com_ref<T> make_com(Arguments&&... arguments) {
    return new com_object<T>(std::forward<Arguments>(arguments)...);
}

// Room for an out-array that the caller frees with CoTaskMemFree.
template <class T>
std::span<T> allocate_task_array(size_t count) {
    void* memory = CoTaskMemAlloc(count * sizeof(T));
    if (!memory) throw std::bad_alloc();
    return {static_cast<T*>(memory), count};
}

}  // namespace qel
