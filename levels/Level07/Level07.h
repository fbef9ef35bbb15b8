// Level07, the camp tunnel: the player's unit (151) gathers items for the forger (157), gets the
// papers, pushes the tunnel cover (198) open until the tunnel collapses, takes item 165 from
// prisoner 159 and ends the level in region 18; a singing distraction (prisoner 145) draws guard
// 164 away. This header holds what the module's sources share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level07/Level07State.h"

extern LevelState levelState;

constexpr int32_t kPlayer = 151;
constexpr int32_t kSinger = 145;
constexpr int32_t kCarrier148 = 148;
constexpr int32_t kForger = 157;
constexpr int32_t kTunneller = 158;
constexpr int32_t kGiver159 = 159;
constexpr int32_t kAdviser = 196;
constexpr int32_t kGuard164 = 164;
constexpr int32_t kGuard144 = 144;
constexpr int32_t kGuard150 = 150;
constexpr int32_t kCover = 198;
constexpr int32_t kLadder = 194;

// The banks: the frame's three and the guard's.
extern LevelBanks banks;
extern OwSoundBank* guardBank;
// The forging sound's emitter (0 none), outside the block.
extern uint32_t forgingEmitter;

inline int32_t Objective(int32_t slot) { return levelState.objectiveKeys[slot]; }

LevelTimers Timers();
void UpdateTunnelState();
void UpdateObject205();
void EndDistraction();
void OfferDistraction();
// A line through the blocking-line record (range 600).
void SayLine(int32_t unit, int32_t line);
void ClearLine();
// What follows a level cut-scene's end (pending 2 or 3).
void CutSceneOver(int32_t pending);
// Event 0: timers, the distraction record, the objectives, the swarms and the seats.
void InitialiseMission();
// Starts a level cut-scene; without it (refused by the game) what follows runs at once.
void StartLevelCutScene(const char* name, int32_t pending);
