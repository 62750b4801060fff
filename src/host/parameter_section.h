// Reads the parameters out of one section of a parameter file. The file comes from outside, so whatever has the wrong
// shape is skipped with a warning. It allocates; any thread may read a tree that none is changing.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "params/id_dictionary.h"

namespace qel {

// Refers to the tree that it was found in.
class file_parameter {
public:
    file_parameter(const char* name, const Json::Value& entry) : name_(name), entry_(entry) {}

    // As the libraries know it.
    const char* name() const { return name_; }

    // The entry's "type"; empty when that is no text.
    std::string type() const;

    // The entry's "def", which is 0 when absent. Empty when it is no number, or none that the type can hold.
    std::optional<float> as_float() const;
    std::optional<int32_t> as_int() const;

private:
    std::nullopt_t skip(const char* member) const;

    const char* name_;
    const Json::Value& entry_;
};

// The members whose names the dictionary knows, in the byte order of those names.
std::vector<file_parameter> parameters_of(const Json::Value& section, const id_dictionary& dictionary);

}  // namespace qel
