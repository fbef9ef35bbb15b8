// Runs the unit tests without a window, graphics or sound, and with the per-user folders in a
// folder of its own when the caller named none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    setenv("OSTWICK_HEADLESS", "1", 1);
    if (!std::getenv("OSTWICK_HOME")) setenv("OSTWICK_HOME", "test-home", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
