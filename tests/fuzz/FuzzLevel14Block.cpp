// The train level's saved block, read as a restore reads it, then events and frames. The module
// (levels/Level14.so beside the program, or in the folder OSTWICK_FUZZ_GAME names) is loaded
// afresh for every input against a recording script-function table that answers every row with its
// failure value, as a restore starts it: restore flag 1, event 0, LevelLoad on the first 800 bytes
// of the input (zero-padded), and when the block is accepted, event 77 and then, for every 8 bytes
// that follow, one event (code, then six words picked from a table of ids and edge values) and one
// LevelUpdate. Without the module the target does nothing. Seeds: "fresh-*" are blocks a fresh
// start writes (the collector walking, the landscape's first three sections) with a few events
// after them; "refused-*" break one checked field each.
#include "FuzzSupport.h"

#include "platform/os/Os.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"
#include "player/script/RecordingGameFuncs.h"
#include "player/script/RowValues.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string& ModulePath() {
    static const std::string path = [] {
        const char* named = std::getenv("OSTWICK_FUZZ_GAME");
        const std::string folder = named != nullptr ? named : plat::ProgramDirectory();
        const std::string module = folder + "/levels/Level14.so";
        return std::filesystem::exists(module) ? module : std::string();
    }();
    return path;
}

// Ids the level names, and edge values.
const int32_t kWords[16] = {-1, 0, 1, 2, 21, 46, 48, 69, 85, 86, 139, 170, 183, 167, 0x7FFFFFFF, INT32_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ModulePath().empty()) return 0;
    static CRecordingGameFuncs* recording = new CRecordingGameFuncs;
    recording->ClearCalls();
    recording->ClearAnswers();
    // GameGetRestoreFlag: a restore.
    recording->SetAnswer(38, RowValueOf(static_cast<int32_t>(1)));
    if (!loadLevelModuleWith(ModulePath().c_str(), &recording->Table()) || !g_pLevelTable) {
        unloadLevelModule();
        return 0;
    }
    const LevelFuncs* level = g_pLevelTable;
    level->LevelOnEvent(0, nullptr);
    std::vector<char> block(kLevelSaveBlockSize, 0);
    for (size_t i = 0; i < size && i < block.size(); ++i) block[i] = static_cast<char>(data[i]);
    const char* end = level->LevelLoad(block.data());
    if (end != nullptr) {
        level->LevelOnEvent(77, nullptr);
        recording->SetAnswer(38, RowValueOf(static_cast<int32_t>(0)));
        for (size_t at = block.size(); at + 8 <= size; at += 8) {
            const int code = data[at] % 87;
            int words[8] = {};
            for (int w = 0; w < 6; ++w) words[w] = kWords[data[at + 1 + w] % 16];
            if (code == 0 || code == 19 || code == 77 || code == 86) {
                level->LevelOnEvent(code, nullptr);
            } else if (code == 20) {
                LevelMovieEndBlock movie{nullptr, nullptr, (data[at + 7] & 1) ? "CutSceneJump" : nullptr};
                level->LevelOnEvent(code, reinterpret_cast<int*>(&movie));
            } else {
                level->LevelOnEvent(code, words);
            }
            level->LevelUpdate();
            recording->ClearCalls();
        }
    }
    unloadLevelModule();
    return 0;
}
