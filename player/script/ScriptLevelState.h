// The script layer's words for the level being played: cleared at each level start (script row
// 36, and the level start's script objects), partly at its end (row 37), and the addresses a
// module handed the game forgotten when the module is unloaded.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

class CHLO;

struct ScriptLevelState {
    // The level information row 256 installed (the game's copy; its area lists are the module's).
    LevelInformation* levelInformation = nullptr;
    // The module's face-talk table that row 663 installed.
    FaceTalkEntry* faceTalkTable = nullptr;
    int32_t movieVersion = -1;            // -1: no movie version chosen
    CHLO* lastPlayerUnit = nullptr;       // the unit the player-unit row last handed over
    // The item state rows 534 and 535 carry from one character to another: set, then the item's
    // quantity and its second count.
    struct RememberedItem {
        int32_t set = 0;
        uint32_t quantity = 0;
        uint32_t secondCount = 0;
    } rememberedItem;
};

extern ScriptLevelState g_scriptLevelState;

// Row 36: the level information and face-talk table become none and the movie version -1.
void ScriptFuncsInit();
// Row 37: forgets the unit last handed to the player.
void ScriptFuncsShutdown();
// Row 38: the game's restore flag (a saved game's level state is still to be restored).
int32_t GameGetRestoreFlag();
// Row 39: sets three floats to 0 and returns their address.
float* VecClear(float* vector);
// Row 133: the mission's animations-kept flag (the level being started is the one loaded).
int32_t LevelAnimsKept();

// The level start's script objects are the per-level state above: making them and deleting them
// (at the level shut-down) empty it; starting them does nothing.
void CreateLevelScriptObjects();
void StartLevelScript();
void DeleteLevelScriptObjects();

// Forgets every address the running module handed the game (the module is being unloaded).
void ForgetLevelModuleAddresses();
