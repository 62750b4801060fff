// Makes the algorithms run as they do on a processor without wide vectors, for as long as the object lives.
#pragma once

#include "builtin/vector_path.h"

namespace qel::test {

class plain_path {
public:
    plain_path() = default;
    plain_path(const plain_path&) = delete;
    plain_path& operator=(const plain_path&) = delete;
    ~plain_path() { wide_vectors_enabled = was_enabled_; }

private:
    bool was_enabled_ = wide_vectors_enabled.exchange(false);
};

}  // namespace qel::test
