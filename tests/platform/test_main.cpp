// The main function of the Windows test programs.

#include <gtest/gtest.h>

#include <thread>

#include "platform/end_process.h"

int main(int count, char** arguments) {
    testing::InitGoogleTest(&count, arguments);
    // On a thread that ends, so that a clean-up routine which an unloaded DLL left registered is called, and crashes.
    int status = 0;
    std::thread([&status] { status = RUN_ALL_TESTS(); }).join();
    qel::test::end_process(status);
}
