// A property store in memory. Any thread may use it.
#pragma once

#include <bit>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/apo_interfaces.h"
#include "platform/com.h"

namespace qel::engine {

// The keys of the two tuning property sets.
constexpr PROPERTYKEY a(DWORD id) {
    return {"E3C9C164-AD30-4AEE-863E-01E4B0847F62"_guid, id};
}
constexpr PROPERTYKEY b(DWORD id) {
    return {"F673A129-2683-4BE8-B889-3A40071F9D93"_guid, id};
}

// How a float property is stored.
constexpr uint32_t bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

struct property {
    PROPERTYKEY key;
    uint32_t value = 0;
    VARTYPE type = VT_UI4;
    std::wstring text = {};  // of a VT_LPWSTR
    DWORD writer = 0;        // the thread whose SetValue stored it; 0 for what a test set
};

class property_store : public implements<IPropertyStore> {
public:
    void set(const property& entry);
    void set(const std::vector<property>& entries);
    std::optional<uint32_t> get(const PROPERTYKEY& key) const;
    std::optional<DWORD> writer(const PROPERTYKEY& key) const;
    // The keys that GetValue was asked for since the last call, in order.
    std::vector<PROPERTYKEY> take_reads();

    HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override;
    HRESULT GetCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT Commit() override { return S_OK; }

private:
    std::optional<property> find(const PROPERTYKEY& key) const;

    mutable std::mutex lock_;
    std::vector<property> entries_;
    std::vector<PROPERTYKEY> reads_;
};

// A copy that the receiver frees with CoTaskMemFree.
wchar_t* task_text(const std::wstring& text);

}  // namespace qel::engine
