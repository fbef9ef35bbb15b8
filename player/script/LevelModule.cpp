#include "player/script/LevelModule.h"

#include "player/LevelTable.h"
#include "player/script/ScriptLevelState.h"
#include "Core/DebugMessage.h"
#include "platform/os/Os.h"
#include "shell/TimerPool.h"

#include <cctype>
#include <cfenv>
#include <cstring>
#include <string>

namespace {

void* g_levelModuleHandle = nullptr;
std::string g_levelModuleFailure;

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

namespace levelmodule {

// Timers the module added through its rows call back into it (or carry its data); once it is gone
// they must never fire.
void removeLevelModuleTimers(void* handle) {
    if (!g_pTimerManager) return;
    int removed = 0;
    for (uint32_t i = 0; i < g_pTimerManager->Capacity(); ++i) {
        TimerRecord* timer = g_pTimerManager->Slot(i);
        if (!timer || timer->state != TIMER_ACTIVE) continue;
        if (plat::LibraryContains(handle, reinterpret_cast<const void*>(timer->callback)) ||
            plat::LibraryContains(handle, timer->owner)) {
            g_pTimerManager->ReleaseTimer(timer);
            ++removed;
        }
    }
    if (removed) DebugMessage("the level module left %d timers; they are removed with it", removed);
}

}  // namespace levelmodule

void unloadLevelModule() {
    if (!g_levelModuleHandle) return;
    levelmodule::removeLevelModuleTimers(g_levelModuleHandle);
    ForgetLevelModuleAddresses();
    g_pLevelTable = nullptr;
    plat::FreeLibrary(g_levelModuleHandle);
    g_levelModuleHandle = nullptr;
}
