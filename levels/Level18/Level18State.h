// Level18's saved block: its layout (the save file's), the timer count and the flag and progress
// bits. Kept apart from the module's other declarations so that the level's tests can read a saved
// block by the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 23;
constexpr int32_t kFlagCount = 28;

struct LevelState {
    int32_t timerOn[kTimerCount];      // 1 while timer i runs
    float timerLeft[kTimerCount];      // seconds left
    int32_t timerFlag[kTimerCount];    // refilled at every reset from a constant table; never read
    int32_t flags[kFlagCount];         // the level's event flags (FL_ names)
    int32_t legalArea;                 // the disguise answer: 0 after a hostile sighting, 1 otherwise
    uint32_t progressA;                // PA_ bits
    int32_t conversation;              // 0 none, 1 to 5: the conversation in the speech queue
    int32_t zone;                      // 0 start, 1 zone A, 3 zone C
    uint32_t lastTickMs;               // game ms of the previous timer pass
    int32_t sg_gameOrMovieStatus;      // 0 while a cut-scene runs, 2 in play
    int32_t movie;                     // which cut-scene's end event 20 reports (1 to 4)
    int32_t speechQueue;               // the queue the running conversation plays in
    int32_t lastLine;                  // the blocking line (low 16 bits), 0 none
    int32_t lastSpeaker;               // its unit, -1 none
};
static_assert(offsetof(LevelState, timerLeft) == 92);
static_assert(offsetof(LevelState, timerFlag) == 184);
static_assert(offsetof(LevelState, flags) == 276);
static_assert(offsetof(LevelState, legalArea) == 388);
static_assert(offsetof(LevelState, progressA) == 392);
static_assert(offsetof(LevelState, conversation) == 396);
static_assert(offsetof(LevelState, zone) == 400);
static_assert(offsetof(LevelState, lastTickMs) == 404);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 408);
static_assert(offsetof(LevelState, movie) == 412);
static_assert(offsetof(LevelState, speechQueue) == 416);
static_assert(offsetof(LevelState, lastLine) == 420);
static_assert(offsetof(LevelState, lastSpeaker) == 424);
static_assert(sizeof(LevelState) == 428);

// flags[k]
enum LevelFlag : int32_t {
    FL_AGENT_CONTACTED = 1,
    FL_SPEECH_A = 2,
    FL_SPEECH_B = 3,
    FL_USING_SPANNER_BANDSAW = 4,
    FL_USING_SPANNER_TRAIN = 5,
    FL_BANDSAW_BROKEN = 6,
    FL_BANDSAW_REPAIRED = 7,
    FL_START_SHOVELLING = 8,
    FL_DISTRACTION_QUERY = 9,
    FL_DISTRACTION_STARTED = 11,
    FL_FIGHTER_A_IN_POSITION = 12,
    FL_FIGHTER_B_IN_POSITION = 13,
    FL_FIGHT_STARTED = 14,
    FL_FIGHT_SEQUENCE_1 = 15,  // to 19
    FL_FIGHT_ENDED = 20,
    FL_DISTRACTION_ENDED = 21,
    FL_SABOTAGED_TRAIN = 22,
    FL_TRAIN_IN_EXIT_ZONE = 23,
    FL_PLAYER_ARRESTED = 24,
    FL_DEAD = 25,
    FL_IN_EXIT_ZONE = 26,
    FL_STARTLED_BIRDS = 27,
};

// progressA
constexpr uint32_t PA_FLYBY = 0x1;
constexpr uint32_t PA_DISTRACTION_AVAILABLE = 0x2;
constexpr uint32_t PA_HINT_REGION16 = 0x4;
constexpr uint32_t PA_HINT_REGION20 = 0x8;  // also: the second of items 80 and 143 picked up
constexpr uint32_t PA_HINT_REGION17 = 0x10;
constexpr uint32_t PA_HINT_REGION15 = 0x20;
constexpr uint32_t PA_HINT_REGION19 = 0x80;
constexpr uint32_t PA_ITEM61 = 0x100;
constexpr uint32_t PA_ITEM80 = 0x200;
constexpr uint32_t PA_ITEM144 = 0x400;
constexpr uint32_t PA_ITEM143 = 0x1000;
constexpr uint32_t PA_OBJECTIVE5_DONE = 0x2000;
constexpr uint32_t PA_TIMER8 = 0x4000;
constexpr uint32_t PA_ZONE_A = 0x8000;
constexpr uint32_t PA_ZONE_C = 0x20000;
constexpr uint32_t PA_GUARDS_TALKED = 0x40000;
constexpr uint32_t PA_COMMENT_151 = 0x80000;
constexpr uint32_t PA_COMMENT_146 = 0x100000;
constexpr uint32_t PA_TIMER9 = 0x200000;
constexpr uint32_t PA_HAS_143 = 0x800000;
constexpr uint32_t PA_ZONE_C_ENTERED = 0x1000000;
constexpr uint32_t PA_HAS_80 = 0x2000000;
constexpr uint32_t PA_OBJECTIVE7_SHOWN = 0x4000000;
constexpr uint32_t PA_DISTRACTION_SPENT = 0x8000000;
constexpr uint32_t PA_AGENT_COMMENTS_DONE = 0x10000000;
