// Makes the wrapper that suits a library. Loading reads files, so it is not for the real-time thread.
#pragma once

#include <memory>

#include "host/signal_processing_intf.h"

namespace qel {

// Tries interface 1, then interface 2, and logs the outcome. Never null, but perhaps not loaded.
std::shared_ptr<qel_signal_processing_intf> create_signal_processing(const qel_lib_desc& desc);

// A placeholder named "dummy.dll". No file of that name is ever loaded.
std::shared_ptr<qel_signal_processing_intf> create_dummy_signal_processing();

}  // namespace qel
