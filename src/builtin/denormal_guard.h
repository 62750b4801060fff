// Makes the calling thread's arithmetic give zero in place of a denormal number, for as long as the object lives.
// Recursive filters decay into denormals on silence, and many processors are then a hundred times slower.
#pragma once

#include <xmmintrin.h>

namespace qel {

class denormal_guard {
public:
    denormal_guard() { _mm_setcsr(callers_mode_ | _MM_FLUSH_ZERO_ON); }
    denormal_guard(const denormal_guard&) = delete;
    denormal_guard& operator=(const denormal_guard&) = delete;
    ~denormal_guard() { _mm_setcsr(callers_mode_); }

private:
    unsigned callers_mode_ = _mm_getcsr();
};

}  // namespace qel
