// Makes the algorithms run as they do on a processor with narrower vectors, for as long as the object lives.
#pragma once

#include <algorithm>

#include "builtin/vector_path.h"

namespace qel::test {

class narrower_path {
public:
    explicit narrower_path(vector_path widest) { widest_vector_path = std::min(widest, was_); }
    narrower_path(const narrower_path&) = delete;
    narrower_path& operator=(const narrower_path&) = delete;
    ~narrower_path() { widest_vector_path = was_; }

private:
    vector_path was_ = widest_vector_path.load();
};

// What a processor without wide vectors runs: both of the narrower paths, widest first.
constexpr vector_path narrower_paths[] = {vector_path::sse4, vector_path::plain};

}  // namespace qel::test
