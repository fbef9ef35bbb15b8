// Level01, the first camp level: the player's unit (187) meets the prisoners' committee one by
// one, fetches and hands over items between conversations, climbs a ladder and avoids the guards.
// This header holds what the module's sources share: the block, the flag bits, the banks and
// objective keys, and the routines both the frame's update and the event handler call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level01/Level01State.h"

extern LevelState levelState;

// Units, items and other ids of the level's data.
constexpr int32_t kPlayer = 187;
constexpr int32_t kOfficer = 204;
constexpr int32_t kLeader = 166;
constexpr int32_t kForger = 167;
constexpr int32_t kTunneller = 169;
constexpr int32_t kReceiver = 170;
constexpr int32_t kGuard233 = 233;
constexpr int32_t kPushable = 218;
constexpr int32_t kLadder = 216;

// Objective keys A to J, as MissionAddObjective answered them.
enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_E, OBJ_F, OBJ_G, OBJ_H, OBJ_I, OBJ_J, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(ObjectiveIndex index) { return objectiveKeys[index]; }

extern LevelBanks banks;

// The camp guards, in table order.
constexpr int32_t kCampGuardCount = 11;
extern const int32_t kCampGuards[kCampGuardCount];
// The conversation characters, in table order, each with its active flag.
struct ConversationCharacter {
    int32_t unit;
    int32_t active;
};
constexpr int32_t kConversationCount = 5;
extern const ConversationCharacter kConversationCharacters[kConversationCount];

LevelTimers Timers();
bool Alarm();  // the detection monitor is on
// The chatter prisoners' idle actions, each restarting its timer (3 for 237, 4 for 238).
void ChatterIdleAction(int32_t prisoner);
// The hut guards sent to their posts, resuming their waypoints or not.
void HutGuardsToPosts(bool resume);
void CaughtRoutine();
// A line of the current speaker: stops the chatter, then the blocking line.
void SayLine(int32_t unit, int32_t line);
// The "talk" prompt, once, while there is no alarm.
void TalkPrompt();
// What follows the end of cut-scene number (event 20, or at once for a refused end cut-scene).
void CutSceneOver(int32_t number);
// Shows the hint once, recording it in flagsB.
void HintOnce(uint32_t bit, uint32_t textId);
