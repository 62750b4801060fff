#include "builtin/vector_path.h"

namespace qel {
namespace {

// The answer includes whether the operating system saves the wide registers.
vector_path widest_supported() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v3")) return vector_path::wide;
    if (__builtin_cpu_supports("x86-64-v2")) return vector_path::sse4;
    return vector_path::plain;
}

}  // namespace

std::atomic<vector_path> widest_vector_path{widest_supported()};

}  // namespace qel
