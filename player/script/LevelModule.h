// Loads and unloads a level's module and keeps the game's side of the meeting: the module handle
// next to the level table pointer (player/LevelTable.h), and the script-function table handed to
// every module.
#pragma once

#include "player/script/LevelContract.h"

#include <cstdint>
#include <string>
#include <vector>

// What the level start does with a stage's file name, by its last three characters (any case).
enum LevelModuleKind : int32_t {
    LMK_MODULE = 0,     // "dll": a level module
    LMK_ENVIRONMENT,    // "env": nothing is loaded by name
    LMK_RESOURCE_LIST,  // anything else: a resource list for the loader
};
LevelModuleKind GetLevelModuleKind(const char* fileName);

// 1 when the module was loaded and its set-up returned a level table. A module that loaded but
// has no "LevelSetup" or returned no table gives 0 and stays loaded (with no level table) until
// unloadLevelModule. The floating-point control state is the same after the call as before it,
// whatever the module's own start-up code set.
int loadLevelModule(const char* fileName);
// The same with another script-function table, which must outlive the module (for tools that
// watch what a module asks of the game).
int loadLevelModuleWith(const char* fileName, GameFuncs* gameFuncs);
// Why the last loadLevelModule gave 0, for the level start's report; empty after a success.
const char* GetLevelModuleFailure();
// When a module is loaded: removes every timer of the timer pool that calls back into it or points
// into it, forgets every address it handed the game (face-talk table, level information), clears
// the level table and frees it.
void unloadLevelModule();

// The module handle; null while none is loaded.
void* GetLevelModuleHandle();

// The game's script-function table, the same for the whole run. Every row is bound to its body:
// a row left without one is reported on stderr ("script rows without a body: Name (row N)") and
// stops the program at the table's first use, before any level runs.
GameFuncs* GetGameFuncs();
// The rows of a table that have no body, in row order.
std::vector<int32_t> RowsWithoutBody(const GameFuncs& table);
// "script rows without a body: Name (row N), ..."; empty for no rows.
std::string RowsWithoutBodyReport(const std::vector<int32_t>& rows);
