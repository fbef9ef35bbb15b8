// Building a level after the stage start has shut the previous stage down and reset the engine:
// its catalogue, strings, sounds and tables, the level module (whose set-up asks for the
// environment), the rest of the world, a pending saved game and the level's music.
#pragma once

#include <cstdint>
#include <string>

#include "Core/DebugMessage.h"

// 0 while a level is being built, 1 once levelInitialise finished.
extern int32_t g_levelReady;
// Progress steps of the current load.
extern int32_t g_loadingStep;
// Who is hostile to whom: 1 for every pair of different sides, 0 for a side with itself.
constexpr int kSideCount = 8;
extern int32_t g_sideRelation[kSideCount][kSideCount];
// Sets one entry ([subject][observer]) for the tests: 1 when set, 0 (reported) for a side outside
// 0..7. (The script rows check their sides and write the table themselves.)
inline int setSideRelation(int32_t subject, int32_t observer, int32_t value) {
    if (subject < 0 || subject >= kSideCount || observer < 0 || observer >= kSideCount) {
        DebugMessage("side relation: sides %d and %d are refused (sides 0 to %d)", subject, observer, kSideCount - 1);
        return 0;
    }
    g_sideRelation[subject][observer] = value;
    return 1;
}
// Whether units of the local player's side take damage (1 at every level start).
extern int32_t g_playerSideVulnerable;
// The game-wide arrest switch (on at every level start; scripts and options turn it off).
extern int32_t g_arrestSwitch;

// 1 when the level is ready; 0 when it could not be built (the reason in GetLevelStartFailure).
int levelInitialise(const char* moduleName);
namespace level_start {
extern std::string g_levelStartFailure;
}
inline const char* GetLevelStartFailure() { return level_start::g_levelStartFailure.c_str(); }
// A level that could not be built is not entered: it is reported, the walk goes to the front end
// and the next stage start tears the half-built level down. A pending load and the keep-world
// flag are dropped.
void levelStartFailed(const char* moduleName);
// Sets the event callback of every loaded animation to the game's handler (AnimEventToOwner);
// the level start calls it once the level's animations are loaded.
void installAnimEventHook();
// A repeller at every instance flagged 0x80000: radius 150 for the two tree models, else 0.
void addLevelRepellers();
// The environment reader's and the texture manager's progress callback: counts the loading step
// and hands both values to the current loading screen.
void levelLoadProgress(int32_t first, int32_t second);
// The environment reader's loading bar, handed on to levelLoadProgress.
void environmentLoadingBar(const char* title, int32_t total, int32_t value);

// Per-level file names: the module's name without folder and extension ("Level01.dll" gives
// "Level01"), and its lower-cased catalogue "level01.dat".
void levelBaseName(const char* moduleName, char* out, int size);
void levelCatalogueName(const char* moduleName, char* out, int size);
