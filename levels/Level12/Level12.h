// Level12, the camp search and the cut fence: the player's unit (255) keeps the workshop of
// prisoner Tallowin (256) hidden from a hut search, takes the wire cutters, cuts the fence at the
// nearest of three points and follows a chain of points through the watched woods to an exit.
// This header holds what the module's sources share: the block, the banks and objective keys, and
// the routines both the frame's update and the event handler call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level12/Level12State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 255;
constexpr int32_t kTallowin = 256;
constexpr int32_t kFerret = 257;
constexpr int32_t kUnit442 = 442;
constexpr int32_t kUnit481 = 481;
constexpr int32_t kDriver = 276;
constexpr int32_t kTruck = 462;
constexpr int32_t kWireCutters = 260;

enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_E, OBJ_F, OBJ_G, OBJ_H, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(int32_t index) { return objectiveKeys[index]; }
void Complete(int32_t index);
void Show(int32_t index);

// The six banks: music, level, the three shared banks, speech.
struct Level12Banks {
    LevelBanks standard;
    OwSoundBank* mg42 = nullptr;
    OwSoundBank* wireCutters = nullptr;
    OwSoundBank* dog = nullptr;
};
extern Level12Banks banks;

// The context kind of the last context query (0 none, 1 Tallowin, 2 unit 442, 3 the fence, 4 the
// leap); not saved.
extern int32_t contextKind;

LevelTimers Timers();
bool Alarm();  // the detection monitor is on
bool BlockingLineRuns();
void SayLine(int32_t unit, int32_t line);
void ClearLine();

void SetWatchCombat(int32_t on);
void TriggerSearch();
void EndSearch();
void EndSearchEarly();
void RaiseFenceAlarm();
void StopTruck();
void TallowinSpeaks(int32_t selector);
int32_t TallowinSelector();
// Posts covered: each watch unit within 10.0 of its post.
void RecomputePostsCovered();
// A death among the player, Tallowin and unit 481 ends the mission.
void UnitKilled(int32_t unit);
// The patrol's three lines at the cut fence as a speech queue (after a restore, without turning
// him to the cut again).
void PlayPatrolConversation(int32_t patrol, bool lookAtTheCut);
