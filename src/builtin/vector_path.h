// Runs a piece of code with the widest vectors that the processor has: 256-bit ones with AVX2, 128-bit ones with
// SSE4.2, and as plain x86-64 elsewhere. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace qel {

enum class vector_path : uint8_t { plain, sse4, wide };

// The widest path that the processor runs, from load time on. Only tests and benchmarks ever lower it.
extern std::atomic<vector_path> widest_vector_path;

// What a kernel that must know its path is given, for its own choices at compile time.
template <vector_path Path>
using path_constant = std::integral_constant<vector_path, Path>;

namespace detail {

template <vector_path Path, class Kernel>
auto run_on(Kernel& kernel) {
    if constexpr (std::is_invocable_v<Kernel&, path_constant<Path>>) {
        return kernel(path_constant<Path>{});
    } else {
        return kernel();
    }
}

// Fused multiply-add is left out, so that all paths round alike.
template <class Kernel>
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::flatten, gnu::noinline]] auto run_wide(Kernel& kernel) {
    return run_on<vector_path::wide>(kernel);
}

template <class Kernel>
[[gnu::target("sse4.2,popcnt"), gnu::flatten, gnu::noinline]] auto run_sse4(Kernel& kernel) {
    return run_on<vector_path::sse4>(kernel);
}

template <class Kernel>
[[gnu::flatten, gnu::noinline]] auto run_plain(Kernel& kernel) {
    return run_on<vector_path::plain>(kernel);
}

}  // namespace detail

// Calls a lambda that is compiled once for each path, together with all that it calls and the compiler can see.
// A function that is defined in another source file stays plain unless it makes this choice itself. A lambda that
// takes an argument is given the path_constant of the path.
template <class Kernel>
auto run_vectorised(Kernel kernel) {
    switch (widest_vector_path.load(std::memory_order_relaxed)) {
        case vector_path::wide: return detail::run_wide(kernel);
        case vector_path::sse4: return detail::run_sse4(kernel);
        default: return detail::run_plain(kernel);
    }
}

}  // namespace qel
