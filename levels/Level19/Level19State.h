// Level19's saved block: its layout (the save file's), the timer count and the flag bits. Kept
// apart from the module's other declarations so that the level's tests read a saved block by the
// module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 26;
constexpr int32_t kSpawnPointCount = 29;  // index 0 unused

struct LevelState {
    uint32_t flagsA;
    uint32_t flagsB;
    uint32_t flagsC;
    int32_t waveCount;                      // wave soldiers out
    int32_t spawnLives[kSpawnPointCount];   // deaths still allowed per point
    int32_t timerOn[kTimerCount];
    float timerLeft[kTimerCount];
    int32_t chickenGroup;                   // CritterCreateGroup's handle (this start's)
    int32_t playerSubRegion;                // 0 none, 1..6: regions 32..37
    int32_t conversation;                   // 1 while the confrontation runs
    int32_t speechQueue;                    // 100 until a queue was made
    int32_t reserved;
    uint32_t timerClock;                    // game ms of the last timer pass
    uint16_t lastLine;                      // the blocking line, 0 none
    uint16_t reserved2;
    int32_t lastSpeaker;                    // -1 none
    int32_t spawnKeys[kSpawnPointCount];    // key of point i (index 0 holds -1)
    int32_t sg_gameOrMovieStatus;           // 0 while a cut-scene runs, 2 in play
    int32_t cutScene;                       // 1 opening, 2 talk, 3 bridge, 5 end
    int32_t guardStruck;                    // 1 once guard 129 struck prisoner 130
};
static_assert(offsetof(LevelState, flagsB) == 4);
static_assert(offsetof(LevelState, flagsC) == 8);
static_assert(offsetof(LevelState, waveCount) == 12);
static_assert(offsetof(LevelState, spawnLives) == 16);
static_assert(offsetof(LevelState, timerOn) == 132);
static_assert(offsetof(LevelState, timerLeft) == 236);
static_assert(offsetof(LevelState, chickenGroup) == 340);
static_assert(offsetof(LevelState, playerSubRegion) == 344);
static_assert(offsetof(LevelState, conversation) == 348);
static_assert(offsetof(LevelState, speechQueue) == 352);
static_assert(offsetof(LevelState, reserved) == 356);
static_assert(offsetof(LevelState, timerClock) == 360);
static_assert(offsetof(LevelState, lastLine) == 364);
static_assert(offsetof(LevelState, reserved2) == 366);
static_assert(offsetof(LevelState, lastSpeaker) == 368);
static_assert(offsetof(LevelState, spawnKeys) == 372);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 488);
static_assert(offsetof(LevelState, cutScene) == 492);
static_assert(offsetof(LevelState, guardStruck) == 496);
static_assert(sizeof(LevelState) == 500);

// flagsA
constexpr uint32_t A_PICKUP_166 = 0x1;
constexpr uint32_t A_GUARD_DEAD = 0x2;
constexpr uint32_t A_CHARGE_PLANTED = 0x4;
constexpr uint32_t A_ITEM221_PLACED = 0x8;
constexpr uint32_t A_PLUNGER_USED = 0x10;
constexpr uint32_t A_CONVOY_STARTED = 0x20;
constexpr uint32_t A_OFFICER_OUT = 0x40;
constexpr uint32_t A_DOSSIER = 0x80;
constexpr uint32_t A_TARGET_PLAYER = 0x100;
constexpr uint32_t A_FIRST_TALK = 0x200;
constexpr uint32_t A_ARLISE_AT_106 = 0x400;
constexpr uint32_t A_BUILDING235_DOWN = 0x800;
constexpr uint32_t A_INNER_AREAS = 0x1000;
constexpr uint32_t A_MID_REGION = 0x4000;
constexpr uint32_t A_FINAL_WAVE = 0x8000;
constexpr uint32_t A_AREA_7_12 = 0x10000;
constexpr uint32_t A_AREA_SP0 = 0x20000;
constexpr uint32_t A_AREA_SP1 = 0x40000;
constexpr uint32_t A_AREA_SP4 = 0x80000;
constexpr uint32_t A_AREA_SP3 = 0x100000;
constexpr uint32_t A_AREA_SP2 = 0x200000;
constexpr uint32_t A_SP5_OFF = 0x400000;
constexpr uint32_t A_FINAL_WAVE_OFF = 0x1000000;
constexpr uint32_t A_GUARD_LINE = 0x2000000;
constexpr uint32_t A_TRUCK59_AT_172 = 0x4000000;
constexpr uint32_t A_CONVOY_HALTED = 0x8000000;
constexpr uint32_t A_AREAS_CLEARED = 0x40000000;
constexpr uint32_t A_AREA_BITS = A_AREA_7_12 | A_AREA_SP0 | A_AREA_SP1 | A_AREA_SP4 | A_AREA_SP3 | A_AREA_SP2;

// flagsB
constexpr uint32_t B_SIGHTED = 0x1;
constexpr uint32_t B_SEEN_205 = 0x2;
constexpr uint32_t B_COMBAT_OFF = 0x8;
constexpr uint32_t B_REAR_HALTED = 0x10;
constexpr uint32_t B_MG_OFF = 0x20;
constexpr uint32_t B_AT_144 = 0x40;
constexpr uint32_t B_PLANTING = 0x80;
constexpr uint32_t B_PLANT_OFFERED = 0x400;
constexpr uint32_t B_CHICKENS = 0x1000;
constexpr uint32_t B_REAR_OUT = 0x4000;
constexpr uint32_t B_HINT31 = 0x8000;
constexpr uint32_t B_HINT30 = 0x10000;
constexpr uint32_t B_HINT28 = 0x20000;
constexpr uint32_t B_HINT29 = 0x40000;
constexpr uint32_t B_ITEM221 = 0x80000;
constexpr uint32_t B_ALARM_WAVE = 0x200000;
constexpr uint32_t B_POINT13 = 0x400000;
constexpr uint32_t B_GUARD167 = 0x1000000;
constexpr uint32_t B_GUARD168 = 0x2000000;
constexpr uint32_t B_GUARD169 = 0x4000000;
constexpr uint32_t B_GUARD133 = 0x8000000;
constexpr uint32_t B_RESCUE_DONE = 0x10000000;
constexpr uint32_t B_AT_45 = 0x20000000;

// flagsC
constexpr uint32_t C_SUBREGION_CHANGED = 0x20;
constexpr uint32_t C_BUILDING236_DOWN = 0x40;
constexpr uint32_t C_SQUAD_DONE = 0x80;
constexpr uint32_t C_SG11 = 0x100;
constexpr uint32_t C_SG12 = 0x200;
constexpr uint32_t C_OFFICER_WATCH = 0x400;
constexpr uint32_t C_OFFICERS_PLACED = 0x800;
constexpr uint32_t C_AT_44 = 0x1000;
constexpr uint32_t C_GUARD132 = 0x2000;
constexpr uint32_t C_WARNING = 0x4000;
constexpr uint32_t C_CONFRONTATION = 0x8000;
constexpr uint32_t C_ROUTES_CUT = 0x20000;
constexpr uint32_t C_OBJECTIVE_SWAP = 0x40000;
