/*
 * Chooses the wrapper for a library by trying interface 1 first and turning to interface 2 only
 * when the file lacks the functions of the first. Either way the caller gets a wrapper, and must
 * ask it whether it loaded.
 */
#include "host/lib_factory.h"

#include "host/signal_processing.h"
#include "host/signal_processing_v2.h"
#include "runtime/log.h"

namespace qel {
namespace {

std::shared_ptr<qel_signal_processing_intf> create_v2(const qel_lib_desc& desc) {
    auto wrapper = std::make_shared<qel_signal_processing_v2>(desc);
    // When neither test holds, the wrapper is returned without a line from here.
    if (wrapper->loaded()) {
        qel_log(log_level::info, L"[%ls] Succeeded to load v2 library\n", desc.file_name.c_str());
    } else if (wrapper->exports_missing()) {
        qel_log(log_level::err, L"[%ls] Failed to load function, use dummy function\n", desc.file_name.c_str());
    }
    return wrapper;
}

}  // namespace

std::shared_ptr<qel_signal_processing_intf> create_signal_processing(const qel_lib_desc& desc) {
    auto wrapper = std::make_shared<qel_signal_processing>(desc);
    // This test comes before loaded(), because missing exports also leave the wrapper not loaded
    // and would be logged as a failure.
    if (wrapper->exports_missing()) return create_v2(desc);
    if (wrapper->loaded()) {
        qel_log(log_level::info, L"[%ls] Succeeded to load v1 library\n", desc.file_name.c_str());
    } else {
        qel_log(log_level::err, L"[%ls] Failed to load library: 0x%08X, use dummy function\n", desc.file_name.c_str(),
                wrapper->load_error());
    }
    return wrapper;
}

std::shared_ptr<qel_signal_processing_intf> create_dummy_signal_processing() {
    const qel_lib_desc desc{L"dummy.dll", 16000, 256};
    return std::make_shared<qel_signal_processing>(desc, qel_signal_processing::placeholder{});
}

}  // namespace qel
