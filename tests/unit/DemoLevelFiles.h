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
    // A test running the game in the built data folder at the same time may be writing an
    // animation cache there (a temporary file renamed into place): a file that vanishes while the
    // folder is copied makes the copy start again.
    for (const char* folder : {"Models", "Textures", "Data", "Dynamics", "Music", "Sounds", "Strings"}) {
        for (int attempt = 0;; ++attempt) {
            std::error_code error;
            fs::copy(from / folder, fs::path(root) / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
            if (!error) break;
            if (attempt == 4) throw fs::filesystem_error("cannot copy the demo level's files", from / folder, error);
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
            extension == ".spl" || extension == ".sdl" || extension == ".sch" || extension == ".sbk" ||
            extension == ".key" || isDataTable(name) || name == "PathList.ini" || name == "Effects.img" ||
            name.find("StateRules.txt") != std::string::npos ||
            name == "Effects0.png")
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
