// Runs a piece of code with 256-bit vectors where the processor has them, and as plain x86-64 elsewhere. Any thread.
#pragma once

#include <atomic>

namespace qel {

// True from load time on a processor with AVX2 and its companions. Only tests and benchmarks ever clear it.
extern std::atomic<bool> wide_vectors_enabled;

namespace detail {

// Fused multiply-add is left out, so that both paths round alike.
template <class Kernel>
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::flatten, gnu::noinline]] auto run_wide(Kernel& kernel) {
    return kernel();
}

template <class Kernel>
[[gnu::flatten, gnu::noinline]] auto run_plain(Kernel& kernel) {
    return kernel();
}

}  // namespace detail

// Calls a lambda that is compiled once for each path, together with all that it calls and the compiler can see.
// A function that is defined in another source file stays plain unless it makes this choice itself.
template <class Kernel>
auto run_vectorised(Kernel kernel) {
    return wide_vectors_enabled.load(std::memory_order_relaxed) ? detail::run_wide(kernel) : detail::run_plain(kernel);
}

}  // namespace qel
