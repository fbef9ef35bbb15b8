// Level13's saved block: its layout (the save file's), the timer count and the flag bits. Kept
// apart from the module's other declarations so that the level's tests can read a saved block by
// the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 15;
constexpr int32_t kHutCheckCount = 8;
constexpr int32_t kProximityCount = 10;

struct LevelState {
    int32_t timerRunning[kTimerCount];  // 1 = running
    float timerRemaining[kTimerCount];  // seconds left
    uint32_t progress;                  // PF_ bits
    uint32_t escape;                    // EF_ bits
    int32_t distractionCount;           // times the distraction was triggered
    int32_t distractionRecord;          // the mission's distraction record
    int32_t reserved136[2];             // cleared, never read
    int32_t ropeState;                  // 0 to 7
    int32_t distractionState;           // 0 to 8 (DS_)
    int32_t zone;                       // ZONE_ values, 0 until the mission starts
    int32_t trackedLine;                // the blocking line (low 16 bits), 0 none
    int32_t trackedSpeaker;             // -1 none
    int16_t hutChatterLine;             // the last line between units 446 and 447, 0 none
    int16_t benchChatterLine;           // the last line between units 474 and 475, 0 none
    int32_t reserved168;                // never written or read
    uint32_t timerClock;                // game ms of the last timer pass
    int32_t playerUnit;                 // 323, then 381 after the swap
    int32_t sg_gameOrMovieStatus;       // 2 game, 0 cut-scene
    int32_t cutScene;                   // the kind of the cut-scene started last (CS_)
    int32_t hutCheckIndex;              // 0 to 7 into the hut-check list
    int32_t proximity[kProximityCount]; // units activated near the player, -1 free
    int32_t chaseCounter;               // frames since guard 325 was last set on unit 453
    int32_t hutRegion;                  // the hut region the player hides in, -1 none
    uint32_t control;                   // CF_ bits
};
static_assert(offsetof(LevelState, timerRemaining) == 60);
static_assert(offsetof(LevelState, progress) == 120);
static_assert(offsetof(LevelState, escape) == 124);
static_assert(offsetof(LevelState, distractionCount) == 128);
static_assert(offsetof(LevelState, distractionRecord) == 132);
static_assert(offsetof(LevelState, reserved136) == 136);
static_assert(offsetof(LevelState, ropeState) == 144);
static_assert(offsetof(LevelState, distractionState) == 148);
static_assert(offsetof(LevelState, zone) == 152);
static_assert(offsetof(LevelState, trackedLine) == 156);
static_assert(offsetof(LevelState, trackedSpeaker) == 160);
static_assert(offsetof(LevelState, hutChatterLine) == 164);
static_assert(offsetof(LevelState, benchChatterLine) == 166);
static_assert(offsetof(LevelState, reserved168) == 168);
static_assert(offsetof(LevelState, timerClock) == 172);
static_assert(offsetof(LevelState, playerUnit) == 176);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 180);
static_assert(offsetof(LevelState, cutScene) == 184);
static_assert(offsetof(LevelState, hutCheckIndex) == 188);
static_assert(offsetof(LevelState, proximity) == 192);
static_assert(offsetof(LevelState, chaseCounter) == 232);
static_assert(offsetof(LevelState, hutRegion) == 236);
static_assert(offsetof(LevelState, control) == 240);
static_assert(sizeof(LevelState) == 244);

enum Zone : int32_t { ZONE_CAMP_1 = 1, ZONE_CAMP_2 = 2, ZONE_OUTSIDE_CAMP = 3, ZONE_HUT_104 = 4, ZONE_TUNNEL = 5 };
enum DistractionState : int32_t {
    DS_NONE = 0, DS_OFFERED = 1, DS_INIT = 3, DS_LEAVING = 4, DS_RUN = 5, DS_RUNNING = 6, DS_OVER = 7, DS_WITHDRAWN = 8,
};
enum CutSceneKind : int32_t {
    CS_ROPE_SIGNAL = 3, CS_ROPE_PULLED = 4, CS_SPOTTED = 5, CS_KEY = 6, CS_COMPLETE = 7, CS_SWAP = 8,
};

// progress
constexpr uint32_t PF_DISTRACTION_ACCEPTED = 0x1;
constexpr uint32_t PF_453_AT_112 = 0x2;
constexpr uint32_t PF_GEN1_RUNNING = 0x4;
constexpr uint32_t PF_GEN2_RUNNING = 0x8;
constexpr uint32_t PF_GEN3_RUNNING = 0x10;
constexpr uint32_t PF_GEN1_DONE = 0x20;
constexpr uint32_t PF_GEN2_DONE = 0x40;
constexpr uint32_t PF_GEN3_DONE = 0x80;
constexpr uint32_t PF_IN_NOISE_REGION = 0x100;
constexpr uint32_t PF_NOISE46 = 0x200;
constexpr uint32_t PF_FIRST_SABOTAGE = 0x400;
constexpr uint32_t PF_LIGHTS_OUT_REACHED = 0x800;
constexpr uint32_t PF_380_LINE = 0x1000;
constexpr uint32_t PF_ENTERED_TUNNEL = 0x2000;
constexpr uint32_t PF_ROPE_RUNNING = 0x4000;
constexpr uint32_t PF_ROPE_MADE = 0x8000;
constexpr uint32_t PF_ITEM351 = 0x10000;
constexpr uint32_t PF_REENTRY_HANDLED = 0x40000;
constexpr uint32_t PF_HINT_GENERATOR = 0x80000;
constexpr uint32_t PF_HINT_SABOTAGE = 0x100000;
constexpr uint32_t PF_ITEM365 = 0x200000;
constexpr uint32_t PF_LIGHTS_OUT = 0x400000;
constexpr uint32_t PF_SWAP_STARTED = 0x800000;
constexpr uint32_t PF_451_LINE = 0x1000000;
constexpr uint32_t PF_KEY_SCENE = 0x2000000;
constexpr uint32_t PF_459_FIRST_LINE = 0x4000000;
constexpr uint32_t PF_WAYPOINT146 = 0x8000000;
constexpr uint32_t PF_BENCH_823 = 0x20000000;
constexpr uint32_t PF_BENCH_824 = 0x40000000;
constexpr uint32_t PF_377_LINE = 0x80000000;

// escape
constexpr uint32_t EF_ROPE_SCENE_ENDED = 0x4;
constexpr uint32_t EF_H_ON_380 = 0x8;

// control
constexpr uint32_t CF_TUNNEL_LINE = 0x1;
constexpr uint32_t CF_CHASE = 0x2;
constexpr uint32_t CF_PROXIMITY = 0x4;
constexpr uint32_t CF_ON_TROLLEY = 0x10;
constexpr uint32_t CF_ALARM_SPAWNING = 0x40;
constexpr uint32_t CF_PERMITTED = 0x80;
constexpr uint32_t CF_CAMP_LIGHTS = 0x100;
constexpr uint32_t CF_REGION8_ALARM = 0x200;
constexpr uint32_t CF_USED_BITS = 0x3D7;
