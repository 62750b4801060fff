// What a piece of code writes to standard output.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qel::test {

template <class Action>
std::string standard_output_of(Action action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

}  // namespace qel::test
