// Level05, the broken half-track: the player's unit (60) reaches region 23, repairs the half-track
// (41) with the tool (item 103) and drives it into region 12, reaches waypoint 73 and burns the
// codebook in region 10, while a tank and a train, a mechanic, two soldiers bound for vehicle 131,
// three soldiers after a cut-scene, an alarm with spawn points and three chicken groups run around
// him. This header holds what the module's sources share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level05/Level05State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 60;
constexpr int32_t kHalfTrack = 41;
constexpr int32_t kTank = 43;
constexpr int32_t kTrain = 104;
constexpr int32_t kCommander = 75;
constexpr int32_t kMechanic = 166;
constexpr int32_t kSecondVehicle = 131;
constexpr int32_t kTool = 103;
constexpr int32_t kCodebookItem = 161;

// Objective keys A to D, as MissionAddObjective answered them.
enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

// The banks: the frame's three and the tool's.
extern LevelBanks banks;
extern OwSoundBank* toolBank;

// What event 42 chose, outside the block.
extern int32_t contextKind;

// This start's chicken groups, as CritterCreateGroup answered them.
constexpr int32_t kCritterGroupCount = 3;
extern int32_t critterGroups[kCritterGroupCount];

LevelTimers Timers();
// The set-up after the opening briefing.
void EndBriefing();
// The failure of the player's death (and of region 29): once the mission is still running.
void PlayerDeathFailure();
// The unit stays when it is active and within 4000.0 of the player; otherwise it is deactivated.
void KeepOrDeactivate(int32_t unit);
void PlaceVehicle(int32_t vehicle, int32_t waypoint);
// Starts a cut-scene: the status word becomes 0 only when the game starts it. Whether it started.
bool StartLevelCutScene(const char* name);
// What follows the end of the named cut-scene (event 20).
void CutSceneEnded(const char* name);
