// bench_levels [NAME]: a level's recorded play-through (tests/replay/NAME.input, default
// Level01_arrival) replayed in-process by the game's own loop on the null devices at the fixed
// 33 ms step, started at the stage its "# stage" line names. Prints milliseconds per in-game frame
// for the whole frame and for the level's code (LevelUpdate and LevelOnEvent with the rows they
// call), measured in the same run, and the level's share of the frame. One play-through a run:
// the game starts once per process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Os.h"
#include "player/LevelTable.h"
#include "shell/Shell.h"

#ifndef OSTWICK_SOURCE_ROOT
#define OSTWICK_SOURCE_ROOT "."
#endif

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "Level01_arrival";
    const std::string input = std::filesystem::absolute(std::string(OSTWICK_SOURCE_ROOT) + "/tests/replay/" + name + ".input");
    std::ifstream file(input);
    if (!file) {
        std::fprintf(stderr, "bench_levels: no recording %s\n", input.c_str());
        return 2;
    }
    std::string stage = "Demo.dll";
    long last = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("# stage ", 0) == 0) stage = line.substr(8);
        if (line.empty() || line[0] == '#') continue;
        last = std::max(last, std::strtol(line.c_str(), nullptr, 10));
    }
    const std::string home = (std::filesystem::temp_directory_path() / ("bench_levels_" + name)).string();
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("OSTWICK_HOME", home.c_str(), 1);
    setenv("OSTWICK_HEADLESS", "1", 1);
    setenv("OSTWICK_FIXED_STEP", "33", 1);
    setenv("OSTWICK_SETUP", "auto", 1);
    setenv("OSTWICK_START_STAGE", stage.c_str(), 1);
    setenv("OSTWICK_INPUT", input.c_str(), 1);
    setenv("OSTWICK_FRAMES", std::to_string(last + 30).c_str(), 1);
    std::filesystem::current_path(plat::ProgramDirectory() + "/data");

    ResetLevelCallTimes();
    WinMain(nullptr, nullptr, "", 0);
    const LevelCallTimes& t = GetLevelCallTimes();
    std::filesystem::remove_all(home);
    if (t.frames == 0) {
        std::printf("%s: no in-game frames\n", name.c_str());
        return 1;
    }
    const double frames = t.frames;
    const double frameMs = static_cast<double>(t.frameNs) / 1e6 / frames;
    const double updateMs = static_cast<double>(t.updateNs) / 1e6 / frames;
    const double eventMs = static_cast<double>(t.eventNs) / 1e6 / frames;
    std::printf("%s (%s): %d in-game frames\n", name.c_str(), stage.c_str(), t.frames);
    std::printf("  frame        %8.4f ms per frame\n", frameMs);
    std::printf("  LevelUpdate  %8.4f ms per frame (%d calls)\n", updateMs, t.updates);
    std::printf("  LevelOnEvent %8.4f ms per frame (%d events outside LevelUpdate)\n", eventMs, t.events);
    std::printf("  level share  %8.2f %% of the frame (goal: under 5 %%)\n", 100.0 * (updateMs + eventMs) / frameMs);
    // The level's own time per frame: a crowd placed or a zone streamed in shows as the worst frame.
    const int64_t* samples = nullptr;
    std::vector<int64_t> perFrame;
    const int count = GetLevelFrameSamples(&samples);
    const double firstMs = static_cast<double>(samples[0]) / 1e6;
    perFrame.assign(samples, samples + count);
    std::nth_element(perFrame.begin(), perFrame.begin() + count / 2, perFrame.end());
    std::printf("  level/frame  %8.4f ms median, %8.4f ms worst (in-game frame %d), %8.4f ms the first\n",
                static_cast<double>(perFrame[count / 2]) / 1e6, static_cast<double>(t.worstFrameLevelNs) / 1e6,
                t.worstFrame, firstMs);
    return 0;
}
