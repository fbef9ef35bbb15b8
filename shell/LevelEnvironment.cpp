#include "shell/LevelEnvironment.h"

LevelEnvironmentStandIn g_levelEnvironmentStandIn;

int LoadEnvironment(const char* fileName) {
    ++g_levelEnvironmentStandIn.calls;
    g_levelEnvironmentStandIn.lastFileName = fileName ? fileName : "";
    return g_levelEnvironmentStandIn.answer;
}
