// Level03's saved block: its layout (the save file's), the timer count, the table sizes and the
// flag bits. Kept apart from the module's other declarations so that the level's tests can read a
// saved block by the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

// Fixes the byte layout of one level's saved block and names the bits of its two flag words. Every
// field is built from four-byte words, so the struct runs without padding to 360 bytes, and the
// asserts stop the build when a field after the first one moves. The table sizes are part of that
// layout: one more onlooker would push alarmPost from 292 to 296 and shift everything behind it.
// The constants at the end are masks for flagsE (FE_) and flagsF (FF_).
constexpr int32_t kTimerCount = 22;
constexpr int32_t kOnlookerCount = 6;
constexpr int32_t kAlarmGuardCount = 7;
// This count also bounds the values held in alarmPost: seven posts give the indices 0 to 6. It is
// a separate limit from kAlarmGuardCount, although both are 7.
constexpr int32_t kAlarmPostCount = 7;

struct LevelState {
    int32_t timerRunning[kTimerCount];
    float timerRemaining[kTimerCount];  // seconds
    uint32_t flagsE;
    int32_t unused180;
    int32_t firingWaypoint;   // -1 none
    int32_t distractedGuard;  // -1 none
    int32_t lives211;
    int32_t rideWords[3];  // 10 each; the vehicle ride's spawns need all three above 0
    int32_t unused208;
    int32_t spawn126Word;  // -1, 126 once armed; not read
    int32_t speakerLine;   // low 16 bits; 0 none
    int32_t speakerUnit;   // -1 none
    float reach8;
    float reach16;
    int32_t sg_gameOrMovieStatus;  // 2 game, 0 cut-scene
    int32_t cutScene;              // 6: the exit cut-scene
    uint32_t timerClock;
    int32_t talkTarget;  // -1 or 135
    int32_t walkState;   // -1, 176, 177, 37
    int32_t chaseFrames;
    int32_t speechQueue;
    int32_t lastReported;  // event 68's unit, -1 none
    int32_t lives203204;
    uint32_t onlookerUntil[kOnlookerCount];  // game ms, 0 none
    int32_t alarmPost[kAlarmGuardCount];     // post index 0..6, -1 none; checked on load
    int32_t postTaken[kAlarmPostCount];      // 0 or 1; checked on load
    int32_t clockHours;
    int32_t clockMinutes;
    uint32_t flagsF;
};
// Two tables of 22 four-byte entries come first: 22 * 4 = 88 here, then 88 + 88 = 176 for flagsE.
// A changed timer count breaks this line and those after it.
static_assert(offsetof(LevelState, timerRemaining) == 88);
static_assert(offsetof(LevelState, flagsE) == 176);
static_assert(offsetof(LevelState, unused180) == 180);
static_assert(offsetof(LevelState, firingWaypoint) == 184);
static_assert(offsetof(LevelState, distractedGuard) == 188);
static_assert(offsetof(LevelState, lives211) == 192);
static_assert(offsetof(LevelState, rideWords) == 196);
static_assert(offsetof(LevelState, unused208) == 208);
static_assert(offsetof(LevelState, spawn126Word) == 212);
static_assert(offsetof(LevelState, speakerLine) == 216);
static_assert(offsetof(LevelState, speakerUnit) == 220);
static_assert(offsetof(LevelState, reach8) == 224);
static_assert(offsetof(LevelState, reach16) == 228);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 232);
static_assert(offsetof(LevelState, cutScene) == 236);
static_assert(offsetof(LevelState, timerClock) == 240);
static_assert(offsetof(LevelState, talkTarget) == 244);
static_assert(offsetof(LevelState, walkState) == 248);
static_assert(offsetof(LevelState, chaseFrames) == 252);
static_assert(offsetof(LevelState, speechQueue) == 256);
static_assert(offsetof(LevelState, lastReported) == 260);
static_assert(offsetof(LevelState, lives203204) == 264);
static_assert(offsetof(LevelState, onlookerUntil) == 268);
// 268 + 6 * 4 = 292; the two tables of seven then give 292 + 28 = 320 and 320 + 28 = 348.
static_assert(offsetof(LevelState, alarmPost) == 292);
static_assert(offsetof(LevelState, postTaken) == 320);
static_assert(offsetof(LevelState, clockHours) == 348);
static_assert(offsetof(LevelState, clockMinutes) == 352);
// A field appended after flagsF passes these checks, yet lengthens the block beyond 360 bytes.
static_assert(offsetof(LevelState, flagsF) == 356);

// flagsE
constexpr uint32_t FE_HINT18 = 0x2;
constexpr uint32_t FE_135_SENT = 0x4;
constexpr uint32_t FE_REGION20 = 0x8;
constexpr uint32_t FE_SOUND_STARTED = 0x10;
constexpr uint32_t FE_OBJECT_TAKEN = 0x20;
constexpr uint32_t FE_REGION6 = 0x40;
constexpr uint32_t FE_REGION7 = 0x80;
constexpr uint32_t FE_ONLOOKERS_ACTIVE = 0x100;
constexpr uint32_t FE_135_DEAD = 0x200;
constexpr uint32_t FE_DOOR157 = 0x400;
constexpr uint32_t FE_USED_124 = 0x800;
constexpr uint32_t FE_USED_125 = 0x1000;
constexpr uint32_t FE_USED_126 = 0x2000;
constexpr uint32_t FE_ALL_USED = 0x4000;
// Each PENDING bit is the USED bit of the same number shifted left by four: 0x800 becomes 0x8000,
// 0x1000 becomes 0x10000, 0x2000 becomes 0x20000.
constexpr uint32_t FE_PENDING_124 = 0x8000;
constexpr uint32_t FE_PENDING_125 = 0x10000;
constexpr uint32_t FE_PENDING_126 = 0x20000;
constexpr uint32_t FE_135_PUT_DOWN = 0x40000;
constexpr uint32_t FE_TALK_OVER = 0x80000;
constexpr uint32_t FE_ROUTINE_OVER = 0x100000;
constexpr uint32_t FE_140_141_TARGET = 0x200000;
constexpr uint32_t FE_PLAYER_TOOK = 0x400000;
constexpr uint32_t FE_135_SPOTTED = 0x800000;
constexpr uint32_t FE_ANSWERED = 0x1000000;
constexpr uint32_t FE_PUT_DOWN_UNSEEN = 0x2000000;
constexpr uint32_t FE_CHASE = 0x4000000;
constexpr uint32_t FE_DEPLOYED = 0x8000000;
constexpr uint32_t FE_BOARDED_109 = 0x10000000;
constexpr uint32_t FE_REGION18 = 0x40000000;
// This is bit 31, which a signed 32-bit word would read as its sign; the flag words and masks are
// unsigned.
constexpr uint32_t FE_WALKING_BACK = 0x80000000;

// flagsF
constexpr uint32_t FF_140_RELEASED = 0x1;
// The values start again from the lowest bits, so 0x2 here is also FE_HINT18 there. A mask tested
// against the wrong word still compiles.
constexpr uint32_t FF_END_BEGUN = 0x2;
constexpr uint32_t FF_135_CARRIES = 0x4;
constexpr uint32_t FF_TALK_RUNS = 0x8;
constexpr uint32_t FF_REGION19 = 0x10;
constexpr uint32_t FF_ALARM_SPAWNS = 0x20;
constexpr uint32_t FF_OUTSIDE_8_9 = 0x40;
constexpr uint32_t FF_PLAYER_CARRIES = 0x80;
constexpr uint32_t FF_TALKED_ABOUT = 0x100;
