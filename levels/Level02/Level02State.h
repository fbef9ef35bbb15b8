// Level02's saved block: its layout (the save file's), the timer and flag counts, the light tables'
// sizes and the progress bits. Kept apart from the module's other declarations so that the level's
// tests can read a saved block by the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 15;
constexpr int32_t kFlagCount = 49;
constexpr int32_t kLightIdCount = 20;
constexpr int32_t kLightRecordCount = 30;  // 29 lights, then the end id
constexpr uint8_t kLightEndId = 255;

struct LightRecord {
    uint8_t id;
    uint8_t filler[3];
    int32_t state;  // the effect state saved while the generator is off
};

struct LevelState {
    int32_t timerOn[kTimerCount];
    float timerLeft[kTimerCount];  // seconds
    int32_t timerFlag[kTimerCount];  // the flag timer i raises; checked against the module's table on load
    int32_t flags[kFlagCount];
    int32_t ratGroup;
    uint32_t progressA;
    uint32_t progressB;
    int32_t alarmSpawnOn;
    uint32_t lastTickMs;
    int32_t reserved[3];
    int32_t distraction;
    int32_t unusedHundred;  // 100 from every reset, never read
    int32_t unusedZero;
    int32_t movie;  // 0 none, 1 opening movie, 2 "TalkToPOW", 3 "PA_System", 4 "EndLevel"
    int32_t clockHours;
    int32_t clockMinutes;
    int32_t sg_gameOrMovieStatus;  // 2 game, 0 cut-scene
    int32_t lastLine;              // low 16 bits used
    int32_t lastSpeaker;           // -1 none
    uint32_t hearingOn;            // bit 0: guard 152 hears
    int32_t lightIds[kLightIdCount];
    LightRecord lightRecords[kLightRecordCount];
};
static_assert(sizeof(LightRecord) == 8);
static_assert(offsetof(LevelState, timerLeft) == 60);
static_assert(offsetof(LevelState, timerFlag) == 120);
static_assert(offsetof(LevelState, flags) == 180);
static_assert(offsetof(LevelState, ratGroup) == 376);
static_assert(offsetof(LevelState, progressA) == 380);
static_assert(offsetof(LevelState, progressB) == 384);
static_assert(offsetof(LevelState, alarmSpawnOn) == 388);
static_assert(offsetof(LevelState, lastTickMs) == 392);
static_assert(offsetof(LevelState, reserved) == 396);
static_assert(offsetof(LevelState, distraction) == 408);
static_assert(offsetof(LevelState, unusedHundred) == 412);
static_assert(offsetof(LevelState, unusedZero) == 416);
static_assert(offsetof(LevelState, movie) == 420);
static_assert(offsetof(LevelState, clockHours) == 424);
static_assert(offsetof(LevelState, clockMinutes) == 428);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 432);
static_assert(offsetof(LevelState, lastLine) == 436);
static_assert(offsetof(LevelState, lastSpeaker) == 440);
static_assert(offsetof(LevelState, hearingOn) == 444);
static_assert(offsetof(LevelState, lightIds) == 448);
static_assert(offsetof(LevelState, lightRecords) == 528);

// progressA
constexpr uint32_t PA_POW_TALKED = 0x1;
constexpr uint32_t PA_GATE_CUT = 0x2;
constexpr uint32_t PA_ITEM58 = 0x4;
constexpr uint32_t PA_ITEM27 = 0x8;
constexpr uint32_t PA_GENERATOR_SWITCHED = 0x10;
constexpr uint32_t PA_PA_SYSTEM = 0x40;
constexpr uint32_t PA_DISTRACTION_SPENT = 0x400;
constexpr uint32_t PA_POW_MOVIE_STARTED = 0x20000;
constexpr uint32_t PA_ROOF_GUARD_SET = 0x80000;
constexpr uint32_t PA_LAUNDRY_AT_16 = 0x200000;
constexpr uint32_t PA_DISTRACTION_ACCEPTED = 0x400000;
constexpr uint32_t PA_LAUNDRY_AT_133 = 0x800000;
constexpr uint32_t PA_REGION33_34 = 0x1000000;
constexpr uint32_t PA_LAUNDRY_IN = 0x4000000;
constexpr uint32_t PA_ROOF_TIMER = 0x8000000;
constexpr uint32_t PA_GENERATOR_OFF = 0x10000000;
constexpr uint32_t PA_LEVER_BUSY = 0x40000000;
constexpr uint32_t PA_ITEM129 = 0x80000000;

// progressB
constexpr uint32_t PB_POW_ANSWERING = 0x1;
constexpr uint32_t PB_GENERATOR_GUARD_AT_16 = 0x2;
constexpr uint32_t PB_POW_WALKING = 0x4;
constexpr uint32_t PB_LAUNDRY_HURT = 0x8;
constexpr uint32_t PB_LINE857_OVER = 0x10;
constexpr uint32_t PB_GUARD_AT_85 = 0x20;
constexpr uint32_t PB_LINE809_SAID = 0x40;
