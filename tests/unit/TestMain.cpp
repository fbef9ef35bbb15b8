// Runs the unit tests without a window, graphics or sound, and with the per-user folders in a
// folder of its own when the caller named none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Core/MemTrack.h"
#include "platform/gfx/NullGfxDevice.h"

int main(int argc, char** argv) {
    setenv("OSTWICK_HEADLESS", "1", 1);
    // The tests read the null graphics device's record of its calls.
    plat::KeepNullTraceInMemory(true);
    if (!std::getenv("OSTWICK_HOME")) {
        const std::string home = std::filesystem::absolute("test-home").string();
        setenv("OSTWICK_HOME", home.c_str(), 1);
        // The tracker chose its log before main ran; move it along with the other folders.
        char logPath[4096];
        if (MemStateLogPath(home.c_str(), nullptr, nullptr, logPath, sizeof logPath)) {
            std::filesystem::create_directories(std::filesystem::path(logPath).parent_path());
            MemSetLogPath(logPath);
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
