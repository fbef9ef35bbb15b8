// Level17's saved block: its layout (the save file's), the timer count, the flag numbers and the
// control bits. Kept apart from the module's other declarations so that the level's tests can read
// a saved block by the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 20;
constexpr int32_t kFlagCount = 69;
constexpr int32_t kCrowdStageMost = 5;
constexpr int32_t kAwarenessCount = 6;  // the first six crowd units

struct LevelState {
    int32_t timerRunning[kTimerCount];  // 1 = running
    float timerRemaining[kTimerCount];  // seconds left
    int32_t timerFlag[kTimerCount];     // the flag each timer sets when it runs out
    int32_t doorBlows;                  // blows still needed to break door 40
    int32_t reserved244;
    int32_t dogAtFood90;                // -1 none
    int32_t dogAtFood91;                // -1 none
    int32_t flags[kFlagCount];          // F0..F68, 0 or 1; F0 is the first-frame flag
    int32_t reserved532[3];             // 3
    uint32_t timerClock;                // game ms of the last timer step
    int32_t crowdStage;                 // 0..5
    int32_t awarenessIndex;             // 0..5
    int32_t chatterSpeaker;             // -1 none
    int32_t lastChatterer;              // -1 none
    int16_t trackedLine;                // 0 none
    int16_t reserved566;
    int32_t trackedSpeaker;             // -1 none
    int32_t conversationState;          // 3 after a reset and after every event 50
    uint32_t control;                   // CF_ bits
};
static_assert(offsetof(LevelState, timerRemaining) == 80);
static_assert(offsetof(LevelState, timerFlag) == 160);
static_assert(offsetof(LevelState, doorBlows) == 240);
static_assert(offsetof(LevelState, reserved244) == 244);
static_assert(offsetof(LevelState, dogAtFood90) == 248);
static_assert(offsetof(LevelState, dogAtFood91) == 252);
static_assert(offsetof(LevelState, flags) == 256);
static_assert(offsetof(LevelState, reserved532) == 532);
static_assert(offsetof(LevelState, timerClock) == 544);
static_assert(offsetof(LevelState, crowdStage) == 548);
static_assert(offsetof(LevelState, awarenessIndex) == 552);
static_assert(offsetof(LevelState, chatterSpeaker) == 556);
static_assert(offsetof(LevelState, lastChatterer) == 560);
static_assert(offsetof(LevelState, trackedLine) == 564);
static_assert(offsetof(LevelState, reserved566) == 566);
static_assert(offsetof(LevelState, trackedSpeaker) == 568);
static_assert(offsetof(LevelState, conversationState) == 572);
static_assert(offsetof(LevelState, control) == 576);
static_assert(sizeof(LevelState) == 580);

// The timer-flag table: the flag each timer sets when it runs out.
constexpr int32_t kTimerFlagTable[kTimerCount] = {3, 21, 12, 13, 25, 29, 53, 53, 53, 53,
                                                  53, 53, 53, 53, 53, 53, 0, 0, 0, 0};

// control
constexpr uint32_t CF_PUSHABLE_ACTIVE = 0x1;
constexpr uint32_t CF_BYSTANDERS_HIDING = 0x2;
constexpr uint32_t CF_REGION44_ATTACKER = 0x4;

// The flags the level reads, by number.
enum Flag : int32_t {
    F_SETUP = 0, F_END = 2, F_OBJECTIVE_A = 4, F_DOOR_SCENE = 5, F_CAFE = 6, F_FOOD90 = 8, F_FOOD91 = 9,
    F_FOOD_DROPPED = 11, F_DOG_TO90 = 12, F_DOG_TO91 = 13, F_AGGRESSIVE = 18, F_RESET_PENDING = 19, F_BLOW = 21,
    F_WOMAN_STARTED = 23, F_WOMAN_ANSWERED = 24, F_WOMAN_FAILED = 25, F_WOMAN_ALARM = 26, F_GUARD_STARTED = 27,
    F_GUARD_ANSWERED = 28, F_GUARD_FAILED = 29, F_REGION38 = 30, F_REGION4 = 31, F_SEWER = 33, F_REGION39 = 34,
    F_REGION27 = 35, F_REGION1 = 37, F_REGION48 = 38, F_STAGE1 = 40, F_REGION16 = 42, F_REGION26 = 44,
    F_REGION49 = 45, F_REGION9 = 46, F_HINT17 = 47, F_HINT_DOOR = 48, F_HINT19 = 49, F_HINT12 = 50,
    F_ITEM101_PASSED = 51, F_UNIT89_REACTED = 52, F_GOON87 = 54, F_GOON62 = 55, F_GOON106 = 56,
    F_GOON_ALERT = 57, F_PUSHABLE_OUT = 58, F_PUSHABLE_AT_DOOR = 59, F_FIRST52 = 60, F_FIRST_LEAP = 61,
    F_DOG_AT90 = 62, F_DOG_AT91 = 63, F_ALARM = 64, F_UNIT56_84 = 66, F_CAFE_TARGETS = 67,
};
