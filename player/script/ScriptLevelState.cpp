#include "player/script/ScriptLevelState.h"
#include "player/script/UnitQueryRows.h"

#include "player/SpawnZones.h"
#include "shell/Game.h"
#include "shell/Mission.h"

ScriptLevelState g_scriptLevelState;

void ScriptFuncsInit() {
    // The copy of the last level information is freed; its area lists were that level's.
    spawnzones::ReleaseLevelInformation();
    g_scriptLevelState.levelInformation = nullptr;
    g_scriptLevelState.faceTalkTable = nullptr;
    g_scriptLevelState.movieVersion = -1;
    // Cuts recorded in another level name markers of that level's graph.
    ClearRouteCuts();
}

void ScriptFuncsShutdown() {
    g_scriptLevelState.lastPlayerUnit = nullptr;
}

int32_t GameGetRestoreFlag() {
    return g_pGame && g_pGame->loadPending != 0 ? 1 : 0;
}

float* VecClear(float* vector) {
    if (vector) {
        vector[0] = 0.0f;
        vector[1] = 0.0f;
        vector[2] = 0.0f;
    }
    return vector;
}

int32_t LevelAnimsKept() {
    return g_pMission && g_pMission->levelRestarted != 0 ? 1 : 0;
}

void CreateLevelScriptObjects() { g_scriptLevelState = ScriptLevelState{}; }
void StartLevelScript() {}
void DeleteLevelScriptObjects() { g_scriptLevelState = ScriptLevelState{}; }

void ForgetLevelModuleAddresses() {
    g_scriptLevelState.faceTalkTable = nullptr;
    spawnzones::ReleaseLevelInformation();
    g_scriptLevelState.levelInformation = nullptr;
}
