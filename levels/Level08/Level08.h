// Level08, the depot and the checkpoint: the player's unit (184) picks up item 207, waits for the
// supply truck, enters the depot for the keys and the papers past the officer who telephones and
// the sleeping guard, drives truck 198 through the checkpoint's papers check and leaves through
// region 1. This header holds what the module's sources share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level08/Level08State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 184;
constexpr int32_t kCheckpointGuard = 188;
constexpr int32_t kOfficer = 196;
constexpr int32_t kSleeper = 220;
constexpr int32_t kTruck = 198;
constexpr int32_t kSupplyTruck = 221;

enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_E, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

extern LevelBanks banks;

LevelTimers Timers();
inline bool Named(NamedFlag flag) { return levelState.named[flag] != 0; }
inline void SetNamed(NamedFlag flag, int32_t value = 1) { levelState.named[flag] = value; }
// The end: the truck's cut-scene in a vehicle, on foot the walk off and success at once.
void TheEnd();
// What follows the truck's ending cut-scene.
void TruckEndingOver();
void SayLine(int32_t unit, int32_t line, float range);
void ClearLine();
