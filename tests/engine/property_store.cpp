/*
 * Holds properties in one vector under a mutex, at most one for each key, for tests and for
 * IPropertyStore callers alike. The lookups go through find, which returns a copy, so nothing
 * points into the vector once the lock is released. GetValue also notes each key it is asked for,
 * until take_reads empties that list.
 */
#include "engine/property_store.h"

#include <algorithm>

namespace qel::engine {

void property_store::set(const property& entry) {
    const std::lock_guard lock(lock_);
    std::erase_if(entries_, [&](const property& held) { return IsEqualPropertyKey(held.key, entry.key); });
    entries_.push_back(entry);
}

// Locks once for each entry, so another thread may see some of them set and the rest not yet.
void property_store::set(const std::vector<property>& entries) {
    for (const property& entry : entries) set(entry);
}

std::optional<property> property_store::find(const PROPERTYKEY& key) const {
    const std::lock_guard lock(lock_);
    for (const property& entry : entries_) {
        if (IsEqualPropertyKey(entry.key, key)) return entry;
    }
    return std::nullopt;
}

std::optional<uint32_t> property_store::get(const PROPERTYKEY& key) const {
    const auto entry = find(key);
    return entry ? std::optional(entry->value) : std::nullopt;
}

std::optional<DWORD> property_store::writer(const PROPERTYKEY& key) const {
    const auto entry = find(key);
    return entry ? std::optional(entry->writer) : std::nullopt;
}

std::vector<PROPERTYKEY> property_store::take_reads() {
    const std::lock_guard lock(lock_);
    return std::exchange(reads_, {});
}

HRESULT property_store::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    PropVariantInit(value);
    {
        // Released before find, which locks the same non-recursive mutex.
        const std::lock_guard lock(lock_);
        reads_.push_back(key);
    }
    const auto entry = find(key);
    // An unknown key succeeds with VT_EMPTY, as PropVariantInit left it.
    if (!entry) return S_OK;
    value->vt = entry->type;
    if (entry->type == VT_LPWSTR) {
        value->pwszVal = task_text(entry->text);
    } else {
        value->ulVal = entry->value;
    }
    return S_OK;
}

HRESULT property_store::SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) {
    set({key, value.ulVal, value.vt, {}, GetCurrentThreadId()});
    return S_OK;
}

wchar_t* task_text(const std::wstring& text) {
    // One more for the terminating null: "ab" takes three characters.
    const auto copy = allocate_task_array<wchar_t>(text.size() + 1);
    std::copy_n(text.c_str(), copy.size(), copy.begin());
    return copy.data();
}

}  // namespace qel::engine
