// The demo level's own files (its statistics tables and state rules among them) copied loose into a test's game
// folder (its sound cache, banks, music, strings and key file too), as the game reads them without
// a catalogue, and stepped game frames, for the tests that start the demo level headless.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Core/Clock.h"
#include "Core/Input.h"
#include "platform/os/Os.h"
#include "shell/GameDataTables.h"
#include "shell/Shell.h"

namespace demolevelfiles {

inline std::string DemoData() { return plat::ProgramDirectory() + "/data"; }
inline std::string LevelFolder() { return plat::ProgramDirectory() + "/levels"; }

// False, copying nothing, when the demo level's data or module is not built.
inline bool CopyDemoLevelFiles(const std::string& root)
{
    namespace fs = std::filesystem;
    if (!fs::exists(DemoData() + "/Demo.OCT") || !fs::exists(LevelFolder() + "/Demo.so")) return false;
    const fs::path from = DemoData();
    // File by file: a game or tool running in the data folder at the same time renames the
    // animation caches it writes into place, so a file seen in the listing may be gone by the
    // time it is copied (its ".tmp" always is); the cache itself stays.
    for (const char* folder : {"Models", "Textures", "Data", "Dynamics", "Music", "Sounds", "Strings"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from / folder)) {
            const fs::path target = fs::path(root) / fs::relative(entry.path(), from);
            std::error_code error;
            if (entry.is_directory(error)) {
                fs::create_directories(target);
            } else if (entry.path().extension() != ".tmp") {
                fs::create_directories(target.parent_path());
                fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
            }
        }
    }
    auto isDataTable = [](const std::string& name) {
        for (const GameDataTable& table : kGameDataTables) {
            if (name == table.fileName) return true;
        }
        return false;
    };
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string extension = entry.path().extension().string();
        const std::string name = entry.path().filename().string();
        if (extension == ".env" || extension == ".OCT" || extension == ".FAS" || extension == ".rfx" ||
            extension == ".qtd" || extension == ".rmd" ||
            extension == ".spl" || extension == ".sdl" || extension == ".sch" || extension == ".sbk" ||
            extension == ".key" || isDataTable(name) || name == "PathList.ini" || name == "Effects.img" ||
            name.find("StateRules.txt") != std::string::npos ||
            name == "Effects0.png" || name == "KeyHole.img" || name == "KeyHole0.png" || name == "Noise.png")
            fs::copy_file(entry.path(), fs::path(root) / entry.path().filename());
    }
    return true;
}

// Game frames of stepMs each on both clocks, however fast the machine runs them: each clock is
// moved ahead of the wall time, so the frame's own tick adds nothing.
inline void RunSteppedFrames(int count, uint32_t stepMs)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i < count; ++i) {
        g_pGameClock->AdvanceMs(stepMs);
        g_pRealClock->AdvanceMs(stepMs);
        gameFrame();
        InputAgeStates();
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace demolevelfiles
