// Collects the lines that any thread writes to the debug output. One may exist at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel::engine {

class log_capture {
public:
    log_capture();
    log_capture(const log_capture&) = delete;
    ~log_capture();

    std::vector<std::string> lines() const;
    // The number of lines that contain `text`.
    size_t count(std::string_view text) const;
    bool has(std::string_view text) const { return count(text) != 0; }
    void clear();

private:
    void* handler_;
};

}  // namespace qel::engine
