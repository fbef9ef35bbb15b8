// A recorded play-through (tests/replay/NAME.input) replayed in-process by the game's own loop on
// the null devices at the fixed 33 ms step, started at the stage its "# stage" line names, with
// every in-game frame's times kept (player/LevelTable.h). One play-through a process: the game
// starts once. Shared by the level benchmark and the timedemo.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Os.h"
#include "player/LevelTable.h"
#include "shell/Shell.h"

#ifndef OSTWICK_SOURCE_ROOT
#define OSTWICK_SOURCE_ROOT "."
#endif

namespace recordingreplay {

// Replays the recording; false (with a message) when it cannot be read. The stage it started at
// goes to *stage.
inline bool Replay(const char* program, const std::string& name, std::string* stage) {
    const std::string input =
        std::filesystem::absolute(std::string(OSTWICK_SOURCE_ROOT) + "/tests/replay/" + name + ".input");
    std::ifstream file(input);
    if (!file) {
        std::fprintf(stderr, "%s: no recording %s\n", program, input.c_str());
        return false;
    }
    *stage = "Demo.dll";
    long last = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("# stage ", 0) == 0) *stage = line.substr(8);
        if (line.empty() || line[0] == '#') continue;
        last = std::max(last, std::strtol(line.c_str(), nullptr, 10));
    }
    const std::string home =
        (std::filesystem::temp_directory_path() / (std::string(program) + "_" + name)).string();
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("OSTWICK_HOME", home.c_str(), 1);
    setenv("OSTWICK_HEADLESS", "1", 1);
    setenv("OSTWICK_FIXED_STEP", "33", 1);
    setenv("OSTWICK_SETUP", "auto", 1);
    setenv("OSTWICK_START_STAGE", stage->c_str(), 1);
    setenv("OSTWICK_INPUT", input.c_str(), 1);
    setenv("OSTWICK_FRAMES", std::to_string(last + 30).c_str(), 1);
    std::filesystem::current_path(plat::ProgramDirectory() + "/data");

    ResetLevelCallTimes();
    KeepLevelFrameTimes();
    WinMain(nullptr, nullptr, "", 0);
    std::filesystem::remove_all(home);
    return true;
}

// The benchmark's main: replays the recording its first argument names (else the fallback) and
// hands its times to report; 2 when the recording cannot be read, 1 when it gave no in-game frame.
inline int Run(const char* program, int argc, char** argv, const char* fallback,
               void (*report)(const std::string& name, const std::string& stage, const LevelCallTimes& times)) {
    const std::string name = argc > 1 ? argv[1] : fallback;
    std::string stage;
    if (!Replay(program, name, &stage)) return 2;
    const LevelCallTimes& times = GetLevelCallTimes();
    if (times.frames == 0) {
        std::printf("%s: no in-game frames\n", name.c_str());
        return 1;
    }
    std::printf("%s (%s): %d in-game frames\n", name.c_str(), stage.c_str(), times.frames);
    report(name, stage, times);
    return 0;
}

inline double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

inline int64_t Median(std::vector<int64_t> times) {
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// "<what> median M ms, worst W ms (in-game frame F), worst/median R" over one series of frames.
inline void PrintSpread(const std::vector<int64_t>& times, const char* what) {
    if (times.empty()) return;
    const auto worst = std::max_element(times.begin(), times.end());
    const double median = Ms(Median(times));
    std::printf("  %-12s median %8.4f ms, worst %8.4f ms (in-game frame %d), worst/median %.1f\n", what, median,
                Ms(*worst), static_cast<int>(worst - times.begin()), median > 0.0 ? Ms(*worst) / median : 0.0);
}

}  // namespace recordingreplay
