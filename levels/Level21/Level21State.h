// Level21's saved block: its layout (the save file's), the timer count and the progress bits. Kept
// apart from the module's other declarations so that the level's tests can read a saved block by
// the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 7;
constexpr int32_t kPursuerSlots = 16;

struct LevelState {
    int32_t timerOn[kTimerCount];       // 1 while timer i runs
    float timerLeft[kTimerCount];       // seconds left
    int32_t pursuers[kPursuerSlots];    // vehicles the catch-up pass handles; -1 free
    uint32_t progressA;                 // PA_ bits
    int32_t playerVehicle;              // the vehicle the player's unit sits in; -1 none
    int32_t lastVehicle;                // the vehicle it last left; -1 none
    int32_t guardLine;                  // unit 10's line: 10 for 800, 9 for 857, -1 none
    uint32_t lastTickMs;                // game ms of the previous timer pass
    int32_t sg_gameOrMovieStatus;       // 0 while a cut-scene runs, 2 in play
    int32_t movie;                      // the cut-scene last started (2, 3, 4, 6, 7)
    int32_t tankId;                     // the tank whose driver is unit 57
    int32_t mgGunner;                   // 60 or 61 aboard vehicle 59; -1 none
    int32_t trapSite;                   // 0 none, 1 site A, 2 site B
    int32_t spawnStage;                 // 0, 1, 2
    int32_t spawnPoint;                 // 214, 222, 235
    uint32_t progressB;                 // PB_ bits
};
static_assert(offsetof(LevelState, timerLeft) == 28);
static_assert(offsetof(LevelState, pursuers) == 56);
static_assert(offsetof(LevelState, progressA) == 120);
static_assert(offsetof(LevelState, playerVehicle) == 124);
static_assert(offsetof(LevelState, lastVehicle) == 128);
static_assert(offsetof(LevelState, guardLine) == 132);
static_assert(offsetof(LevelState, lastTickMs) == 136);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 140);
static_assert(offsetof(LevelState, movie) == 144);
static_assert(offsetof(LevelState, tankId) == 148);
static_assert(offsetof(LevelState, mgGunner) == 152);
static_assert(offsetof(LevelState, trapSite) == 156);
static_assert(offsetof(LevelState, spawnStage) == 160);
static_assert(offsetof(LevelState, spawnPoint) == 164);
static_assert(offsetof(LevelState, progressB) == 168);
static_assert(sizeof(LevelState) == 172);

// progressA
constexpr uint32_t PA_TRAP_HINT_DONE = 0x1;
constexpr uint32_t PA_ITEM3 = 0x2;
constexpr uint32_t PA_TRAP_LAID = 0x4;
constexpr uint32_t PA_CUTSCENE_ONE = 0x20;
constexpr uint32_t PA_COURTYARD = 0x80;
constexpr uint32_t PA_TRUCKS = 0x100;
constexpr uint32_t PA_TANK_A = 0x200;
constexpr uint32_t PA_TANK_CREW = 0x400;
constexpr uint32_t PA_HALFTRACK = 0x800;
constexpr uint32_t PA_COUNTRY = 0x1000;
constexpr uint32_t PA_COUNTRY_B = 0x2000;
constexpr uint32_t PA_BLOCKING_TRUCK = 0x4000;
constexpr uint32_t PA_MG_CREW = 0x10000;
constexpr uint32_t PA_TRAP_HIT = 0x20000;
constexpr uint32_t PA_EXIT_FADE = 0x40000;
constexpr uint32_t PA_GUNNER_ABOARD = 0x100000;
constexpr uint32_t PA_FIRST_BOARDING = 0x200000;
constexpr uint32_t PA_TANK_B = 0x400000;
constexpr uint32_t PA_COVER_BLOWN = 0x800000;
constexpr uint32_t PA_LINE_800 = 0x2000000;
constexpr uint32_t PA_GUARD_CHECK_OVER = 0x4000000;
constexpr uint32_t PA_GUARD_SENT = 0x10000000;
constexpr uint32_t PA_SAFE_IN_TRAP = 0x20000000;

// progressB
constexpr uint32_t PB_ALARM = 0x1;
constexpr uint32_t PB_TRUCK_PLACED = 0x2;
constexpr uint32_t PB_SPAWN_SET = 0x8;
constexpr uint32_t PB_BODY_THROWN = 0x20;
constexpr uint32_t PB_REGION28 = 0x80;
