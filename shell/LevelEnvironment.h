// Stand-in for the level start's environment load (LoadEnvironment, script row 5) until the level
// start is written: it keeps the file name it was asked for and answers "not loaded" (0), or what
// a test set.
#pragma once

#include <string>

// 1 when the environment was read, 0 when the file was not loaded.
int LoadEnvironment(const char* fileName);

struct LevelEnvironmentStandIn {
    int calls = 0;
    std::string lastFileName;
    int answer = 0;
};
extern LevelEnvironmentStandIn g_levelEnvironmentStandIn;
