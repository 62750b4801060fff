#include "builtin/vector_path.h"

namespace qel {
namespace {

// The answer includes whether the operating system saves the wide registers.
bool has_wide_vectors() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3");
}

}  // namespace

std::atomic<bool> wide_vectors_enabled{has_wide_vectors()};

}  // namespace qel
