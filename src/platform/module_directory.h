// The folder of this library, and the loading of the libraries beside it. Any thread.
#pragma once

#include <string>

#include "platform/handles.h"

namespace qel {

// Has no trailing backslash. Written once, at process attach, so any thread may read it.
inline std::wstring module_directory;

// Loads a DLL; on failure the result is empty and GetLastError says why. A bare name is looked for in
// module_directory and in the system's folder only, so that a file planted in the current directory or on PATH never
// runs inside the audio engine.
unique_module load_library(const std::wstring& file_name);

}  // namespace qel
