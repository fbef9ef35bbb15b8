// The meeting of the game and a level module: the only header a level module includes. The game
// hands the module its script-function table (GameFuncs); the module's one export, LevelSetup,
// keeps it, runs its own LevelInit and hands back its level table (LevelFuncs).
//
// GameFuncs is 698 pointer-sized rows in a fixed order that every module is compiled against, so a
// row never moves: rows not typed yet are kept as reserved runs, which are split when they are
// given their types.
#pragma once

#include <cstddef>

struct LevelFuncs {
    void (*LevelInit)();                        // called by the module's own set-up only
    void (*LevelUpdate)();                      // once per in-game frame
    int (*LevelOnEvent)(int code, int* args);   // 1 when the level handled the event
    char* (*LevelSave)(char* dst);              // returns the position behind its block
    const char* (*LevelLoad)(const char* src);  // returns the position behind its block
    int (*LevelSaveSize)();                     // the most its block takes (the game never asks)
};

struct GameFuncs {
    void* reserved0[5];                          // rows 0-4
    int (*LoadEnvironment)(const char* fileName);  // row 5: 1 when the environment was read
    void* reserved6[30];                         // rows 6-35
    void (*ScriptFuncsInit)();                   // row 36: clears the script layer's level state
    void (*ScriptFuncsShutdown)();               // row 37: forgets the player's last unit
    int (*GameGetRestoreFlag)();                 // row 38: 1 while a saved game is being restored
    float* (*VecClear)(float* vector);           // row 39: zeroes three floats, returns the address
    void* reserved40[93];                        // rows 40-132
    int (*LevelAnimsKept)();                     // row 133: 1 while the loaded level is rebuilt
    void* reserved134[4];                        // rows 134-137
    // row 138: a new objective (text id hash, region, second region, overlay, value, value); its key
    int (*MissionAddObjective)(unsigned int textId, int region, int secondRegion, int overlay, int value,
                               float secondValue);
    void (*MissionAddObjectiveNote)(int key, unsigned int textId);  // row 139
    void (*MissionShowObjective)(int key, int notify);              // row 140
    void* reserved141[557];                      // rows 141-697
};

constexpr int kGameFuncsRows = 698;
static_assert(sizeof(GameFuncs) == kGameFuncsRows * sizeof(void*));
static_assert(offsetof(GameFuncs, LoadEnvironment) == 5 * sizeof(void*));
static_assert(offsetof(GameFuncs, ScriptFuncsInit) == 36 * sizeof(void*));
static_assert(offsetof(GameFuncs, VecClear) == 39 * sizeof(void*));
static_assert(offsetof(GameFuncs, LevelAnimsKept) == 133 * sizeof(void*));
static_assert(offsetof(GameFuncs, MissionAddObjective) == 138 * sizeof(void*));
static_assert(offsetof(GameFuncs, MissionShowObjective) == 140 * sizeof(void*));

// The module's one export.
using LevelSetupFunc = LevelFuncs* (*)(GameFuncs* gameFuncs);
extern "C" __attribute__((visibility("default"))) LevelFuncs* LevelSetup(GameFuncs* gameFuncs);

// The block a level keeps in a save.
constexpr int kLevelSaveBlockSize = 800;
