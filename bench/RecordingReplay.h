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
#include <utility>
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
// The event log's lines that mark a moment of the run (a stage started, a cut-scene triggered or
// ended, the mission's end), with their frame numbers.
inline std::vector<std::pair<uint32_t, std::string>>& LoggedMoments() {
    static std::vector<std::pair<uint32_t, std::string>> moments;
    return moments;
}

// With timedLevels, the game loads the levels' timed copies (bin/levels-timed, which print the
// times of their parts when they unload) in place of the game's modules: a folder of links to
// every module, the timed copies over the others.
inline void UseTimedLevels(const std::string& home) {
    namespace fs = std::filesystem;
    const fs::path timed = plat::ProgramDirectory() + "/levels-timed";
    if (!fs::is_directory(timed)) return;
    const fs::path levels = fs::path(home) / "levels";
    fs::create_directories(levels);
    for (const fs::path& folder : {fs::path(plat::ProgramDirectory() + "/levels"), timed}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const fs::path link = levels / entry.path().filename();
            fs::remove(link);
            fs::create_symlink(entry.path(), link);
        }
    }
    setenv("OSTWICK_LEVELS", levels.c_str(), 1);
}

inline bool Replay(const char* program, const std::string& name, std::string* stage, bool moments,
                   bool timedLevels) {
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
    // The run's event log, for what happened in its slowest frames; asked for only, since writing
    // it takes time inside the frames measured.
    if (moments) setenv("OSTWICK_EVENT_LOG", (home + "/run.events").c_str(), 1);
    if (timedLevels) UseTimedLevels(home);
    std::filesystem::current_path(plat::ProgramDirectory() + "/data");

    // As the game's own entry does: the clock takes the fixed step.
    plat::ChooseProgramTime();
    ResetLevelCallTimes();
    KeepLevelFrameTimes();
    WinMain(nullptr, nullptr, "", 0);
    LoggedMoments().clear();
    std::ifstream log(home + "/run.events");
    for (std::string line; std::getline(log, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string what = line.substr(space + 1);
        if (what.rfind("stage ", 0) == 0 || what.find("TriggerEMovie") != std::string::npos ||
            what.rfind("event 20 ", 0) == 0 || what.find("MissionEnd") != std::string::npos) {
            LoggedMoments().emplace_back(static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10)), what);
        }
    }
    std::filesystem::remove_all(home);
    return true;
}

// The benchmark's main: replays the recording its first argument names (else the fallback) and
// hands its times to report; 2 when the recording cannot be read, 1 when it gave no in-game frame.
// A second argument "--moments" also writes the run's event log, to name the moments of the
// slowest frames (the figures then include the log's writing).
inline int Run(const char* program, int argc, char** argv, const char* fallback,
               void (*report)(const std::string& name, const std::string& stage, const LevelCallTimes& times),
               bool timedLevels = false) {
    const std::string name = argc > 1 ? argv[1] : fallback;
    const bool moments = argc > 2 && std::string(argv[2]) == "--moments";
    std::string stage;
    if (!Replay(program, name, &stage, moments, timedLevels)) return 2;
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
// The frames may start later in the run: the first one given is in-game frame firstFrame.
inline void PrintSpread(const std::vector<int64_t>& times, const char* what, int firstFrame = 0) {
    if (times.empty()) return;
    const auto worst = std::max_element(times.begin(), times.end());
    const double median = Ms(Median(times));
    std::printf("  %-12s median %8.4f ms, worst %8.4f ms (in-game frame %d), worst/median %.1f\n", what, median,
                Ms(*worst), firstFrame + static_cast<int>(worst - times.begin()),
                median > 0.0 ? Ms(*worst) / median : 0.0);
}

// The slowest frames, each with its number in the event log and the moments logged in it.
inline void PrintWorstFrames(const LevelCallTimes& t, size_t count) {
    std::vector<size_t> order(t.frameTimesNs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t.frameTimesNs[a] > t.frameTimesNs[b]; });
    std::printf("  slowest frames (event-log frame: whole, level; what the log says of that frame):\n");
    for (size_t k = 0; k < count && k < order.size(); ++k) {
        const size_t i = order[k];
        const uint32_t number = i < t.frameNumbers.size() ? t.frameNumbers[i] : 0;
        std::string said;
        for (const auto& [frame, what] : LoggedMoments()) {
            if (frame == number) said += (said.empty() ? "" : "; ") + what;
        }
        std::printf("    %6u: %8.3f ms, level %7.4f ms%s%s\n", number, Ms(t.frameTimesNs[i]),
                    i < t.frameLevelNs.size() ? Ms(t.frameLevelNs[i]) : 0.0, said.empty() ? "" : "; ", said.c_str());
    }
}

}  // namespace recordingreplay
