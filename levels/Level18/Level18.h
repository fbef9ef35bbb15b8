// Level18, the works yard: the player's unit (138) reaches a resistance agent, may stage a fist
// fight between two prisoners to hold a guard, sabotages a bandsaw and a train that the mechanics
// then repair, and leaves by changing sides with another unit. This header holds what the
// module's sources share: the block, the banks and objective keys, the emitters and the routines
// both the frame's update and the event handler call.
#pragma once

#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level18/Level18State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 138;
constexpr int32_t kAgent = 115;
constexpr int32_t kFighterA = 117;
constexpr int32_t kFighterB = 118;
constexpr int32_t kGuard119 = 119;
constexpr int32_t kTurncoat = 131;
constexpr int32_t kEngineer = 132;
constexpr int32_t kTrainGuard = 146;
constexpr int32_t kBandsawGuard = 151;
constexpr int32_t kMechanic = 157;
constexpr int32_t kBandsaw = 162;
constexpr int32_t kFlyby = 139;

enum ObjectiveIndex : int32_t { OBJ_1, OBJ_2, OBJ_3, OBJ_4, OBJ_5, OBJ_6, OBJ_7, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

struct Level18Banks {
    LevelBanks common;
    OwSoundBank* wrench = nullptr;
    OwSoundBank* fist = nullptr;
};
extern Level18Banks banks;
extern OwAnim* bandsawAnim;
extern int32_t distraction;     // the mission's distraction record, made again at every start
extern int32_t alarmSpawnArmed;
extern int32_t talkTarget;
extern uint32_t trainSpannerEmitter;
extern uint32_t sabotagedTrainEmitter;
extern uint32_t bandsawRepairEmitter;

// The talk table: units the action query may choose, each with its enabled word.
struct TalkEntry {
    int32_t unit;
    int32_t enabled;
};
constexpr int32_t kTalkCount = 3;
extern TalkEntry talkTable[kTalkCount];
void SetDistractionAvailable(bool on);  // the fighter's talk entry

LevelTimers Timers();
void StartTimer(int32_t i);
void StopTimer(int32_t i);
bool Alarm();
void SayBlocking(int32_t unit, int32_t line);
void ClearBlocking();
void AgentSays(int32_t line);
void StopFight();
void EndDistraction();
// Starts conversation 1 to 5 in a new queue (or, on a load, rebuilds it).
void StartConversation(int32_t number);
void StopConversationIf(int32_t number);
void CutSceneEnded(int32_t number);
void PlayCutScene(const char* name, int32_t number);
// The distraction made available once the agent's second talk (or a pick-up) has opened it.
void OpenDistraction();
