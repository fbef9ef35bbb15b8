// Level20, the airfield: the fence cut at one of three places (the route gains the gap), the items
// from the binocular guard, a fuel vehicle driven up to the plane, the refuelling and the start with
// the companion aboard. This header holds what the module's sources share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level20/Level20State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 95;
constexpr int32_t kCompanion = 96;
constexpr int32_t kGuard = 76;
constexpr int32_t kPlane = 153;
constexpr int32_t kFuel154 = 154;
constexpr int32_t kFuel155 = 155;

enum ObjectiveIndex : int32_t { O1, O2, O3, O4, O5, O6, O7, O8, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

struct Level20Banks {
    LevelBanks standard;
    OwSoundBank* wireCutters = nullptr;
};
extern Level20Banks banks;
extern int32_t companionTalkable;

LevelTimers Timers();
bool PlayerIn(int32_t region);
bool Has(int32_t item);  // the player's unit carries the item
void StartTimer(int32_t timer);
void StartTimerFor(int32_t timer, float seconds);
void SayLine(int32_t unit, int32_t line);
void ClearLine();
void Succeed();
// The fence link through a cut place: cost 1.0 in play, 400.0 when a restore joins it again.
void ConnectFenceLink(int32_t place, float cost);
