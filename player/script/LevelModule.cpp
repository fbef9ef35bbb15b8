#include "player/script/LevelModule.h"

#include "player/LevelTable.h"
#include "player/script/MissionRows.h"
#include "player/script/ScriptLevelState.h"
#include "platform/os/Os.h"
#include "shell/LevelEnvironment.h"

#include <cctype>
#include <cfenv>
#include <cstring>
#include <string>

namespace {

void* g_levelModuleHandle = nullptr;
std::string g_levelModuleFailure;

GameFuncs makeLevelModuleGameFuncs() {
    GameFuncs table{};
    table.LoadEnvironment = &LoadEnvironment;
    table.ScriptFuncsInit = &ScriptFuncsInit;
    table.ScriptFuncsShutdown = &ScriptFuncsShutdown;
    table.GameGetRestoreFlag = &GameGetRestoreFlag;
    table.VecClear = &VecClear;
    table.LevelAnimsKept = &LevelAnimsKept;
    table.MissionAddObjective = &MissionAddObjective;
    table.MissionAddObjectiveNote = &MissionAddObjectiveNote;
    table.MissionShowObjective = &MissionShowObjective;
    return table;
}

bool levelModuleEndsWith(const char* name, size_t length, const char* ending) {
    if (length < 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[length - 3 + i]);
        if (std::tolower(c) != ending[i]) return false;
    }
    return true;
}

}  // namespace

LevelModuleKind GetLevelModuleKind(const char* fileName) {
    const size_t length = fileName ? std::strlen(fileName) : 0;
    if (levelModuleEndsWith(fileName, length, "dll")) return LMK_MODULE;
    if (levelModuleEndsWith(fileName, length, "env")) return LMK_ENVIRONMENT;
    return LMK_RESOURCE_LIST;
}

GameFuncs* GetGameFuncs() {
    // The module keeps this address for all its later calls, so it lives for the whole run.
    static GameFuncs s_gameFuncs = makeLevelModuleGameFuncs();
    return &s_gameFuncs;
}

void* GetLevelModuleHandle() {
    return g_levelModuleHandle;
}

int loadLevelModule(const char* fileName) {
    return loadLevelModuleWith(fileName, GetGameFuncs());
}

int loadLevelModuleWith(const char* fileName, GameFuncs* gameFuncs) {
    // A second load without an unload between would keep the first library for the whole run.
    unloadLevelModule();
    g_levelModuleFailure.clear();
    if (!fileName) {
        g_levelModuleFailure = "no module name";
        return 0;
    }
    // A module's own start-up code may change the rounding or precision (both the x87 word and
    // the SSE control register); the game's arithmetic must not notice.
    std::fenv_t before;
    const bool saved = std::fegetenv(&before) == 0;
    void* handle = plat::LoadLibrary(fileName);
    if (saved) std::fesetenv(&before);

    g_levelModuleHandle = handle;
    if (!handle) {
        g_levelModuleFailure = plat::LastLibraryError();
        return 0;
    }

    auto setup = reinterpret_cast<LevelSetupFunc>(plat::GetProcAddress(handle, "LevelSetup"));
    if (!setup) {
        g_levelModuleFailure = "the module has no LevelSetup";
        return 0;
    }
    g_pLevelTable = nullptr;
    g_pLevelTable = setup(gameFuncs);
    if (!g_pLevelTable) {
        g_levelModuleFailure = "LevelSetup returned no level table";
        return 0;
    }
    return 1;
}

const char* GetLevelModuleFailure() {
    return g_levelModuleFailure.c_str();
}

void unloadLevelModule() {
    if (!g_levelModuleHandle) return;
    g_pLevelTable = nullptr;
    plat::FreeLibrary(g_levelModuleHandle);
    g_levelModuleHandle = nullptr;
}
