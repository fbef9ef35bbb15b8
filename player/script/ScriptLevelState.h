// The script layer's words for the level being played, cleared at each level start (script row
// 36) and at its end (row 37). The spawn-zone information, the face-talk table and the player's
// last unit are kept as plain addresses here; their owners give them their types.
#pragma once

#include <cstdint>

class CHLO;

struct ScriptLevelState {
    void* spawnZoneInfo = nullptr;
    void* faceTalkTable = nullptr;
    int32_t movieVersion = -1;            // -1: no movie version chosen
    CHLO* lastPlayerUnit = nullptr;       // the unit the player-unit row last handed over
};

extern ScriptLevelState g_scriptLevelState;

// Row 36: the level's spawn zones and face-talk table become none and the movie version -1.
void ScriptFuncsInit();
// Row 37: forgets the unit last handed to the player.
void ScriptFuncsShutdown();
// Row 38: the game's restore flag (a saved game's level state is still to be restored).
int GameGetRestoreFlag();
// Row 39: sets three floats to 0 and returns their address.
float* VecClear(float* vector);
// Row 133: the mission's animations-kept flag (the level being started is the one loaded).
int LevelAnimsKept();
