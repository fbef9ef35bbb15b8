// Level03, the compound: guard 135's daily routine with the portable object (placed model 215,
// carried item 218) that decides where the others look, the alarm posts, the reinforcements at the
// entrances and the exit in region 0. This header holds what the module's sources share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level03/Level03State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 193;
constexpr int32_t kGuard = 135;       // the guard with the routine
constexpr int32_t kSecondGuard = 140; // his conversation partner
constexpr int32_t kPlacedObject = 215;
constexpr int32_t kCarriedObject = 218;
constexpr int32_t kObjectWaypoint = 66;
constexpr int32_t kSeat = 175;

extern LevelBanks banks;
extern uint8_t objectiveKey;
extern const int32_t kOnlookers[kOnlookerCount];
extern const int32_t kAlarmGuards[kAlarmGuardCount];
extern const int32_t kAlarmPosts[kAlarmPostCount];

LevelTimers Timers();
void StartTimer(int32_t timer);
void StopTimer(int32_t timer);
bool TimerOn(int32_t timer);
bool Alarm();
bool PlayerIn(int32_t region);
void Say(int32_t unit, int32_t line);
void ClearLine();
// The object changing hands.
void TakeObject(int32_t unit);
void PutObjectDown(int32_t unit);
void DropObject(int32_t unit);
// Action 19 or guard 135 at waypoint 66.
void TakeObjectFromWaypoint(int32_t unit);
void StartConversation();
void BreakOffRoutine();
void SendGuardToSeat();
void EndGuardDistraction();
void StandDownAlarmGuards();
void AlarmGuardAtPost(int32_t unit);
// What follows the end of cut-scene 6, also at once when the game refuses it.
void ExitCutSceneOver();
void SetClock();
