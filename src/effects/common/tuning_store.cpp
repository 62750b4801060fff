#include "effects/common/tuning_store.h"

#include <bit>
#include <cmath>

#include "host/parameter_file.h"

namespace qel {

std::optional<property_value> tuning_store::read(const PROPERTYKEY& key) const {
    PROPVARIANT variant{};
    if (!store_ || FAILED(store_->GetValue(key, &variant))) return std::nullopt;
    const property_value value{variant.vt, variant.ulVal};
    PropVariantClear(&variant);
    return value;
}

std::optional<uint32_t> tuning_store::number(const PROPERTYKEY& key) const {
    const auto value = read(key);
    return value && value->type == VT_UI4 ? std::optional(value->payload) : std::nullopt;
}

std::optional<float> tuning_store::real(const PROPERTYKEY& key) const {
    const auto bits = number(key);
    if (!bits) return std::nullopt;
    const float value = std::bit_cast<float>(*bits);
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<float> tuning_store::divisor(const PROPERTYKEY& key) const {
    const auto value = real(key);
    return value == 0.0f ? std::nullopt : value;
}

std::wstring tuning_store::custom_folder() const {
    return custom_parameter_folder(store_.Get());
}

void tuning_store::write(const PROPERTYKEY& key, uint32_t number) const {
    PROPVARIANT variant{};
    variant.vt = VT_UI4;
    variant.ulVal = number;
    if (store_) store_->SetValue(key, variant);
}

}  // namespace qel
