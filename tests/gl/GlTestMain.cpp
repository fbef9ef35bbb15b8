// Runs the OpenGL scene tests. --images=<folder> names where the pictures go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "GlScene.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--images=", 9) == 0) SetSceneImageFolder(argv[i] + 9);
    }
    unsetenv("OSTWICK_HEADLESS");
    setenv("OSTWICK_GFX", "gl", 1);
    return RUN_ALL_TESTS();
}
