// Level10's saved block: its layout (the save file's), the timer count and the flag bits. Kept
// apart from the module's other declarations so that the level's tests read a saved block by the
// module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 39;
// The proximity zones 0 (none) to 8; the block's zone word indexes the zone tables.
constexpr int32_t kProximityZoneCount = 9;
// Units 548 to 551, each with the spawn point that produced it.
constexpr int32_t kSpawnedUnitCount = 4;

struct LevelState {
    int32_t timerRunning[kTimerCount];  // 1 = running
    float timerRemaining[kTimerCount];  // seconds left
    uint32_t lf;                        // progress (LF_ bits)
    uint32_t lf2;                       // LF2_ bits
    int32_t campZone;                   // 0 none yet, 1 ZONE_CAMP_1, 2 ZONE_CAMP_2, 3 ZONE_OUTSIDE_CAMP
    int32_t escortState;                // 0 none, 2 escorting, 3 the prisoners passed the gate check
    int32_t conversation;               // 0 none, 3 the Kommandant's inspection
    int32_t gateOpenedZone;             // the camp zone the level last opened the gate in
    uint32_t timerClock;                // game ms of the last timer pass
    int32_t proximityZone;              // 0 (none) to 8
    int32_t sg_gameOrMovieStatus;       // 2 game, 0 cut-scene
    int32_t cutScene;                   // the pending cut-scene's number
    int32_t unusedHundred;              // 100 from ResetLevelState, never read
    int32_t ambientSpeaker;             // -1 none
    int32_t lastAmbientSpeaker;         // -1 none
    int32_t blockingLine;               // the blocking line's speech id in the low 16 bits, 0 none
    int32_t blockingSpeaker;            // -1 none
    int32_t hidingRegion;               // the hut region the player lies in, -1 none
    uint32_t lf3;                       // LF3_ bits
    int32_t spawnedFrom[kSpawnedUnitCount];  // the spawn point of 548..551, -1 none
};
static_assert(sizeof(LevelState) == 396);
static_assert(offsetof(LevelState, timerRemaining) == 156);
static_assert(offsetof(LevelState, lf) == 312);
static_assert(offsetof(LevelState, lf2) == 316);
static_assert(offsetof(LevelState, campZone) == 320);
static_assert(offsetof(LevelState, escortState) == 324);
static_assert(offsetof(LevelState, conversation) == 328);
static_assert(offsetof(LevelState, gateOpenedZone) == 332);
static_assert(offsetof(LevelState, timerClock) == 336);
static_assert(offsetof(LevelState, proximityZone) == 340);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 344);
static_assert(offsetof(LevelState, cutScene) == 348);
static_assert(offsetof(LevelState, unusedHundred) == 352);
static_assert(offsetof(LevelState, ambientSpeaker) == 356);
static_assert(offsetof(LevelState, lastAmbientSpeaker) == 360);
static_assert(offsetof(LevelState, blockingLine) == 364);
static_assert(offsetof(LevelState, blockingSpeaker) == 368);
static_assert(offsetof(LevelState, hidingRegion) == 372);
static_assert(offsetof(LevelState, lf3) == 376);
static_assert(offsetof(LevelState, spawnedFrom) == 380);

// lf
constexpr uint32_t LF_UNIFORM_PICKED = 0x1;
constexpr uint32_t LF_PASS_PICKED = 0x4;
constexpr uint32_t LF_PASS_STAMPED = 0x8;
constexpr uint32_t LF_TIMETABLE_PICKED = 0x10;
constexpr uint32_t LF_LEFT_CAMP = 0x20;
constexpr uint32_t LF_REGION0_FORBIDDEN = 0x40;
constexpr uint32_t LF_REGION8_FORBIDDEN = 0x200;
constexpr uint32_t LF_GRAMOPHONE_BROKEN = 0x400;
constexpr uint32_t LF_WEARS_UNIFORM = 0x800;
constexpr uint32_t LF_OUTSIDE_HINT = 0x1000;
constexpr uint32_t LF_GRAMOPHONE_HINT = 0x8000;
constexpr uint32_t LF_ESCAPED = 0x20000;
constexpr uint32_t LF_ROLL_CALL_PASSED = 0x100000;
constexpr uint32_t LF_GATE_OFFICER_TOOK_PASS = 0x200000;
constexpr uint32_t LF_END_REQUESTED = 0x400000;
constexpr uint32_t LF_AIDE_REQUESTED = 0x800000;
constexpr uint32_t LF_TIMETABLE_WARNING = 0x2000000;
constexpr uint32_t LF_CHANGING_UNIFORM = 0x40000000;
constexpr uint32_t LF_BUSTING_GRAMOPHONE = 0x80000000;

// lf2
constexpr uint32_t LF2_COMMENT_789 = 0x1;
constexpr uint32_t LF2_PRE_ROLL_CALL_SENT = 0x8;
constexpr uint32_t LF2_ESCORT_STARTED = 0x10;
constexpr uint32_t LF2_ESCAPE_TALK = 0x20;
constexpr uint32_t LF2_GATE_OPENED = 0x40;
constexpr uint32_t LF2_GATE_CLOSING = 0x80;
constexpr uint32_t LF2_GUARD_TO_GRAMOPHONE = 0x100;
constexpr uint32_t LF2_141_AT_EXIT = 0x200;
constexpr uint32_t LF2_140_AT_EXIT = 0x400;
constexpr uint32_t LF2_BOTH_AT_EXIT = 0x800;
constexpr uint32_t LF2_HUT_EXIT_CHECKED = 0x1000;
constexpr uint32_t LF2_COUNTDOWN_STARTED = 0x2000;
constexpr uint32_t LF2_FERRET_ANSWERED = 0x8000;

// lf3
constexpr uint32_t LF3_ALLOWED = 0x1;
constexpr uint32_t LF3_MONITOR_SPAWNS = 0x2;
constexpr uint32_t LF3_141_NEAR = 0x4;
constexpr uint32_t LF3_140_NEAR = 0x8;
constexpr uint32_t LF3_PROXIMITY_UPDATE = 0x20;
constexpr uint32_t LF3_CAMP_PRISONERS = 0x40;
constexpr uint32_t LF3_EXIT_ASKS_PASS = 0x80;
constexpr uint32_t LF3_OFFICER_CHECKS = 0x100;
constexpr uint32_t LF3_OUTSIDE_GROUP = 0x200;
constexpr uint32_t LF3_149_DONE = 0x400;
constexpr uint32_t LF3_AIDE_COMMENT = 0x800;

// The pending cut-scenes.
constexpr int32_t CS_AIDE = 2;
constexpr int32_t CS_ROLL_CALL_FAILED = 4;
constexpr int32_t CS_ROLL_CALL_MISSED = 5;
constexpr int32_t CS_ROLL_CALL = 6;
constexpr int32_t CS_ESCAPE = 8;
constexpr int32_t CS_CAPTURED = 9;
constexpr int32_t CS_END = 10;
constexpr int32_t CS_ESCAPE_TALK = 11;
constexpr int32_t CS_GATE_OFFICER = 12;
