// Level02, the dungeon: the prisoner who hands over the cutting tool and offers a distraction, the
// gate, the generator whose lever darkens the lights, the loudspeaker, the roof guard, the laundry
// guard, the rats, the snow and four wall clocks. This header holds what the module's sources
// share: the block, the banks and objective keys, and the routines both the frame's update and the
// event handler call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level02/Level02State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 116;
constexpr int32_t kPrisoner = 103;
constexpr int32_t kDistractedGuard = 152;
constexpr int32_t kOfficer = 104;
constexpr int32_t kLaundryGuard = 141;
constexpr int32_t kGeneratorGuard = 130;
constexpr int32_t kRoofGuard = 87;

// Objective keys 1 to 6, as MissionAddObjective answered them.
enum ObjectiveIndex : int32_t { OBJ_1, OBJ_2, OBJ_3, OBJ_4, OBJ_5, OBJ_6, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

extern LevelBanks banks;

// The module's own copies of the tables the block repeats.
extern const int32_t kTimerFlags[kTimerCount];
extern const int32_t kLightIds[kLightIdCount];
extern LightRecord lightRecordTable[kLightRecordCount];

LevelTimers Timers();
void StartTimer(int32_t timer);
bool TimerOn(int32_t timer);
bool PlayerIn(int32_t region);
void Say(int32_t unit, int32_t line);
void ClearLine();
void EndDistraction();
// The generator's light steps alone, and the whole switch.
void LightsOff();
void LightsOn();
void GeneratorOff();
void GeneratorOn();
void SetClocks();
void ResetTimersAndFlags();
