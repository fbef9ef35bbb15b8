// Level22's saved block: its layout (the save file's), the timer count and the event flag bits.
// Kept apart from the module's code so that the level's tests read a saved block by the module's
// own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 13;
constexpr int32_t kPursuerSlots = 16;

struct LevelState {
    uint32_t eventFlags;               // EF_ bits: each trigger fires once
    int32_t playerVehicle;             // the vehicle the player's unit boarded, 0 when it left one
    int32_t timerOn[kTimerCount];      // 1 while timer i runs
    float timerLeft[kTimerCount];      // seconds left
    int32_t pursuers[kPursuerSlots];   // vehicle ids, -1 a free slot
    int32_t spawnArmed;                // spawn point 112 armed once the player is on foot; never cleared
    int32_t routeProgress;             // the objective's value, 140 to 149
    uint32_t timerStamp;               // game ms of the previous timer pass
    int32_t unloadState;               // the second truck: -1 idle, or the next unit to get off
    int32_t pendingCutScene;           // always 0: the level has no cut-scenes
    int32_t sg_gameOrMovieStatus;      // 2 while the game runs
    int32_t gaveUp;                    // the player's unit gave itself up
    int32_t knockedOffTimerDone;       // set when timer 4 runs out
    int32_t slowMotion;                // a jump's slow motion runs
    int32_t timer6Started;
    int32_t timer7Started;
    int32_t timer11Started;
    int32_t startSettled;              // set by timer 12
    int32_t missionEnded;              // the script ended the mission
};
static_assert(offsetof(LevelState, playerVehicle) == 4);
static_assert(offsetof(LevelState, timerOn) == 8);
static_assert(offsetof(LevelState, timerLeft) == 60);
static_assert(offsetof(LevelState, pursuers) == 112);
static_assert(offsetof(LevelState, spawnArmed) == 176);
static_assert(offsetof(LevelState, routeProgress) == 180);
static_assert(offsetof(LevelState, timerStamp) == 184);
static_assert(offsetof(LevelState, unloadState) == 188);
static_assert(offsetof(LevelState, pendingCutScene) == 192);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 196);
static_assert(offsetof(LevelState, gaveUp) == 200);
static_assert(offsetof(LevelState, knockedOffTimerDone) == 204);
static_assert(offsetof(LevelState, slowMotion) == 208);
static_assert(offsetof(LevelState, timer6Started) == 212);
static_assert(offsetof(LevelState, timer7Started) == 216);
static_assert(offsetof(LevelState, timer11Started) == 220);
static_assert(offsetof(LevelState, startSettled) == 224);
static_assert(offsetof(LevelState, missionEnded) == 228);
static_assert(sizeof(LevelState) == 232);

// eventFlags
constexpr uint32_t EF_HINT_20 = 0x1;
constexpr uint32_t EF_HINT_21 = 0x2;
constexpr uint32_t EF_HINT_22 = 0x4;
constexpr uint32_t EF_SECOND_TRUCK = 0x8;
constexpr uint32_t EF_PURSUIT_STOPPED = 0x10;
constexpr uint32_t EF_HALFTRACK_EVER = 0x80;
constexpr uint32_t EF_HALFTRACK_RUNS = 0x200;
constexpr uint32_t EF_END = 0x400;
constexpr uint32_t EF_AIRCRAFT_A = 0x800;
constexpr uint32_t EF_REGION_8 = 0x1000;
constexpr uint32_t EF_BLAST_12 = 0x2000;
constexpr uint32_t EF_BLAST_13 = 0x4000;
constexpr uint32_t EF_BUILDING = 0x8000;
constexpr uint32_t EF_WAVE_1 = 0x10000;
constexpr uint32_t EF_WAVE_2 = 0x20000;
constexpr uint32_t EF_WAVE_3 = 0x40000;
constexpr uint32_t EF_WAVE_1_LEAVES = 0x80000;
constexpr uint32_t EF_AMBUSH = 0x200000;
constexpr uint32_t EF_WAVE_4 = 0x400000;
constexpr uint32_t EF_REGION_26 = 0x2000000;
constexpr uint32_t EF_FIRST_TRUCK_LEAVES = 0x4000000;
constexpr uint32_t EF_WAVE_1_OFF = 0x8000000;
