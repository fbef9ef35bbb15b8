// The level start's environment load (LoadEnvironment, script row 5): the glass manager, then the
// level's ".env" text read whole by the environment, then the region array and the switches'
// completion callback.
#pragma once

#include <cstdint>
#include <string>

// 1 when the environment was read, 0 when the file was not loaded.
int LoadEnvironment(const char* fileName);

// The camera named "MAP_CAMERA" in the level last loaded, or -1.
int32_t GetMapCamera();

// What the last loads asked for (for tests and the headless run's summary).
struct LevelEnvironmentLog {
    int calls = 0;
    std::string lastFileName;
    int lastResult = 0;
};
extern LevelEnvironmentLog g_levelEnvironmentLog;
