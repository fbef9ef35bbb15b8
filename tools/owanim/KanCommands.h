// owanim's key-animation commands: "kan build" writes a ".kan" from a readable description,
// "kan dump" prints one as the game reads it.
#pragma once

#include <string>

extern const char kKanUsage[];
bool KanBuild(const std::string& descPath, const std::string& outPath);
bool KanDump(const std::string& path);
