// Level20's saved block: its layout (the save file's), the timer count and the flag bits. Kept
// apart from the module's other declarations so that the level's tests can read a saved block by
// the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 10;

struct LevelState {
    int32_t timerRunning[kTimerCount];  // 1 = running
    float timerRemaining[kTimerCount];  // seconds left
    int32_t spawnArmed;                 // spawn point 155 armed while the detection monitor is on
    int32_t disguiseAnswer;             // event 65's answer
    uint32_t flagsA;                    // FA_ bits
    uint32_t flagsB;                    // FB_ bits
    int32_t sg_gameOrMovieStatus;       // 2 game, 0 cut-scene
    uint32_t timerClock;                // game ms of the last timer pass
    int32_t talkPartner;                // found by the last context query
    int32_t pendingMovie;               // 1 intro, 2 refuel, 3 start, 4 end, 0 none
    int32_t proximityOn;                // 1: the proximity activation runs
    int32_t vehicleKills;               // kills by the player's unit from a vehicle
    int32_t speakerLine;                // low 16 bits, 0 none
    int32_t speakerUnit;                // -1 none
    int32_t guardNextWaypoint;          // guard 76's next waypoint
};
static_assert(offsetof(LevelState, timerRemaining) == 40);
static_assert(offsetof(LevelState, spawnArmed) == 80);
static_assert(offsetof(LevelState, disguiseAnswer) == 84);
static_assert(offsetof(LevelState, flagsA) == 88);
static_assert(offsetof(LevelState, flagsB) == 92);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 96);
static_assert(offsetof(LevelState, timerClock) == 100);
static_assert(offsetof(LevelState, talkPartner) == 104);
static_assert(offsetof(LevelState, pendingMovie) == 108);
static_assert(offsetof(LevelState, proximityOn) == 112);
static_assert(offsetof(LevelState, vehicleKills) == 116);
static_assert(offsetof(LevelState, speakerLine) == 120);
static_assert(offsetof(LevelState, speakerUnit) == 124);
static_assert(offsetof(LevelState, guardNextWaypoint) == 128);
static_assert(sizeof(LevelState) == 132);

// flagsA
constexpr uint32_t FA_FENCE_CUT = 0x1;
constexpr uint32_t FA_CUTTING = 0x2;
constexpr uint32_t FA_FAIL_SURRENDER = 0x8;  // or both fuel vehicles destroyed
constexpr uint32_t FA_FAIL_KILLED = 0x10;
constexpr uint32_t FA_END_STARTED = 0x20;
constexpr uint32_t FA_FAIL_COMPANION_SURRENDER = 0x40;
constexpr uint32_t FA_HINT_A4D3EF23 = 0x80;
constexpr uint32_t FA_HINT_REGION5 = 0x100;
constexpr uint32_t FA_HINT_11687F3F = 0x200;
constexpr uint32_t FA_HINT_REGION12 = 0x400;
constexpr uint32_t FA_HINT_REGION13 = 0x800;
constexpr uint32_t FA_HINT_REGION14 = 0x1000;
constexpr uint32_t FA_HINT_REGION6 = 0x2000;
constexpr uint32_t FA_REGION7 = 0x4000;
constexpr uint32_t FA_WARNED = 0x10000;
constexpr uint32_t FA_REFUELLED = 0x20000;
constexpr uint32_t FA_STARTED = 0x40000;
constexpr uint32_t FA_80000 = 0x80000;
constexpr uint32_t FA_START_TAKEN = 0x100000;
constexpr uint32_t FA_OBJECT107 = 0x200000;
constexpr uint32_t FA_FAIL_COMPANION_KILLED = 0x1000000;
constexpr uint32_t FA_HINT_REGION32 = 0x2000000;
constexpr uint32_t FA_HINT_A4D3EF95 = 0x4000000;
constexpr uint32_t FA_ROLLING = 0x8000000;
constexpr uint32_t FA_VEHICLES_SENT = 0x20000000;
constexpr uint32_t FA_HINT_NEAR155 = 0x40000000;
constexpr uint32_t FA_HINT_NEAR154 = 0x80000000;

// flagsB
constexpr uint32_t FB_1 = 0x1;
constexpr uint32_t FB_ATTACKER_SET = 0x2;
constexpr uint32_t FB_HINT_288B9C9B = 0x4;
constexpr uint32_t FB_IN_FUEL_VEHICLE = 0x8;
constexpr uint32_t FB_ATTACKER_DUE = 0x20;
constexpr uint32_t FB_CUT_REGION1 = 0x40;
constexpr uint32_t FB_CUT_REGION22 = 0x80;
constexpr uint32_t FB_CUT_REGION23 = 0x100;
constexpr uint32_t FB_VEHICLE173_SENT = 0x200;
constexpr uint32_t FB_REMARKS_STARTED = 0x400;
constexpr uint32_t FB_SAID821 = 0x800;
constexpr uint32_t FB_SAID822 = 0x1000;
constexpr uint32_t FB_SAID823 = 0x2000;
constexpr uint32_t FB_VEHICLE_KILL_ALARM = 0x4000;
constexpr uint32_t FB_IN_PLANE = 0x10000;
constexpr uint32_t FB_155_DESTROYED = 0x20000;
constexpr uint32_t FB_154_DESTROYED = 0x40000;
constexpr uint32_t FB_ITEM113_DONE = 0x80000;
