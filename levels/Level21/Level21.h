// Level21, the courier trap and road chase: the player's unit (0) lays a trap for a dispatch rider,
// takes his motorbike and a uniform and drives past trucks, tanks, a half-track and a machine-gun
// crew to the exit while pursuers left behind are moved up out of sight. This header holds what
// the module's two sources share.
#pragma once

#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level21/Level21State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 0;
constexpr int32_t kRider = 5;
constexpr int32_t kBike = 4;
constexpr int32_t kGuard = 10;
constexpr int32_t kUniform = 71;
constexpr int32_t kTrapItem = 3;

enum ObjectiveIndex : int32_t { OBJ_1, OBJ_2, OBJ_3, OBJ_4, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

extern LevelBanks banks;

LevelTimers Timers();
void StartTimer(int32_t i);
void TrackVehicle(int32_t id);
void UntrackVehicle(int32_t id);
void MuteVehicles();
void SetTrap();
void StopAndFail();
void Succeed();
// Starts one of the level's cut-scenes; one the game cannot start ends at once.
void PlayCutScene(const char* name, int32_t number);
void CutSceneEnded(int32_t number);
