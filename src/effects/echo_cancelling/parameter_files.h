// Loads a parameter file with the echo-cancelling effect's wording of the warnings. Any thread may.
#pragma once

#include "effects/common/tuning_store.h"
#include "host/parameter_file.h"

namespace qel::aecnr {

inline Json::Value load_parameter_file(const endpoint_access& endpoint, const wchar_t* file_name) {
    constexpr parameter_file_messages messages{L"no build-in %ls parameter found", L"fail to parse %ls parameter",
                                               L"no custom %ls parameter found", L"fail to parse custom %ls parameter"};
    return qel::load_parameter_file(endpoint.default_store.custom_folder(), file_name, messages);
}

}  // namespace qel::aecnr
