// Level13, the night escape: from hut 104 the player's unit (323) takes a key, offers a
// distraction, sabotages the generators for lights-out and goes down the tunnel, where control
// passes to unit 381, whose rope signal sends three groups of escapees through.
// This header holds what the module's sources share: the block, the banks and objective keys, and
// the routines both the frame's update and the event handler call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level13/Level13State.h"

extern LevelState levelState;

constexpr int32_t kFirstPlayer = 323;
constexpr int32_t kSecondPlayer = 381;

enum ObjectiveIndex : int32_t { OBJ_A, OBJ_B, OBJ_C, OBJ_D, OBJ_E, OBJ_F, OBJ_G, OBJ_H, OBJ_I, OBJ_J, OBJ_COUNT };
extern uint8_t objectiveKeys[OBJ_COUNT];
inline int32_t Objective(int32_t index) { return objectiveKeys[index]; }

// The six banks: music, level, guard, tool, gun, speech.
struct Level13Banks {
    LevelBanks standard;
    OwSoundBank* guard = nullptr;
    OwSoundBank* tool = nullptr;
    OwSoundBank* gun = nullptr;
};
extern Level13Banks banks;

// The context kind of the last context query; not saved.
extern int32_t contextKind;

inline int32_t Player() { return levelState.playerUnit; }
LevelTimers Timers();
bool TrackedLinePlays();
void SayLine(int32_t unit, int32_t line);
void ClearLine();
// The player's unit stands in the region (UnitInRegion on the current player unit).
bool PlayerUnitIn(int32_t region);

void SetCampLights(int32_t on);
void StopChatter();
// A chatter line of one of the two pairs, kept as the bench or hut line.
void ChatterLine(int32_t unit, int32_t line);
void ActivateDistraction();
void TriggerDistraction();
void DistractionOver();
void CancelDistraction();
void SetHut104Occupied(int32_t on);
void DisableProximityUpdateSystem();
void UpdateProximityAll();
void AddProximity(int32_t unit);
void RemoveProximity(int32_t unit);
void GuardPosts();
void EscapeeArrived(int32_t unit);
void SwapPlayer();
// Starts one of the level's cut-scenes: run state 0 and its kind when the game starts it.
bool StartLevelCutScene(const char* name, int32_t kind);
void FailMission();
void StartMission();
