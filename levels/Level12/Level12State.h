// Level12's saved block: its layout (the save file's), the timer count and the flag bits. Kept
// apart from the module's other declarations so that the level's tests can read a saved block by
// the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 38;
constexpr int32_t kHutListCount = 7;

struct LevelState {
    int32_t timerRunning[kTimerCount];  // 1 = running
    float timerRemaining[kTimerCount];  // seconds left
    uint32_t flags;                     // LF_ bits
    int32_t areaLegal;                  // 1 while the player stands in an allowed region
    int32_t spawningArmed;              // the alarm's spawn point is set up
    int32_t campZone;                   // 1 camp part 1, 2 camp part 2, 3 outside the camp
    int32_t fencePoint;                 // 0 none, 1 to 3: the point being cut
    int32_t unused324;                  // -1 from ResetLevelState, never read
    int32_t unused328;                  // 0 from ResetLevelState, never read
    int32_t pushing;                    // 1 between a push's start and its end
    int32_t pushedObject;               // the object being pushed, -1 none
    int32_t tallowinPresent;            // 1 while the player is in the workshop hut's region
    uint32_t timerClock;                // game ms of the last timer pass
    int32_t speakerLine;                // the blocking line (low 16 bits), 0 none
    int32_t speakerUnit;                // -1 none
    int32_t pairPresent;                // units 265 and 266 are active
    int32_t hutIndex;                   // -1, then 0 to 6 into the hut list
    int32_t postsCovered;               // each watch unit stands at its post
    int32_t hutOccupied;                // a unit of the hut list stood in the hut region lately
    int32_t hutOccupiedFrames;          // frames before that lapses
    int32_t objectiveStage;             // 1 at the start, 4 to 8 along the route
    int32_t sg_gameOrMovieStatus;       // 2 game, 0 cut-scene
    int32_t cutScene;                   // 2: the workshop's discovery
    int32_t tallowinTalk;               // Tallowin's talk selector
    int32_t talk442;                    // unit 442's talk selector
    int32_t hidingRegion;               // -1 none
    uint32_t flags2;                    // LF2_ bits
    int32_t patrolQueue;                // the patrol's speech queue
    int32_t patrolTalking;              // the patrol's fence conversation runs
    int32_t patrolUnit;                 // the patrol unit that found the cut, -1 none
};
static_assert(offsetof(LevelState, timerRemaining) == 152);
static_assert(offsetof(LevelState, flags) == 304);
static_assert(offsetof(LevelState, areaLegal) == 308);
static_assert(offsetof(LevelState, spawningArmed) == 312);
static_assert(offsetof(LevelState, campZone) == 316);
static_assert(offsetof(LevelState, fencePoint) == 320);
static_assert(offsetof(LevelState, unused324) == 324);
static_assert(offsetof(LevelState, unused328) == 328);
static_assert(offsetof(LevelState, pushing) == 332);
static_assert(offsetof(LevelState, pushedObject) == 336);
static_assert(offsetof(LevelState, tallowinPresent) == 340);
static_assert(offsetof(LevelState, timerClock) == 344);
static_assert(offsetof(LevelState, speakerLine) == 348);
static_assert(offsetof(LevelState, speakerUnit) == 352);
static_assert(offsetof(LevelState, pairPresent) == 356);
static_assert(offsetof(LevelState, hutIndex) == 360);
static_assert(offsetof(LevelState, postsCovered) == 364);
static_assert(offsetof(LevelState, hutOccupied) == 368);
static_assert(offsetof(LevelState, hutOccupiedFrames) == 372);
static_assert(offsetof(LevelState, objectiveStage) == 376);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 380);
static_assert(offsetof(LevelState, cutScene) == 384);
static_assert(offsetof(LevelState, tallowinTalk) == 388);
static_assert(offsetof(LevelState, talk442) == 392);
static_assert(offsetof(LevelState, hidingRegion) == 396);
static_assert(offsetof(LevelState, flags2) == 400);
static_assert(offsetof(LevelState, patrolQueue) == 404);
static_assert(offsetof(LevelState, patrolTalking) == 408);
static_assert(offsetof(LevelState, patrolUnit) == 412);
static_assert(sizeof(LevelState) == 416);

// flags
constexpr uint32_t LF_TALLOWIN_FIRST_LINE = 0x1;
constexpr uint32_t LF_CUTTING = 0x2;
constexpr uint32_t LF_FENCE_CUT = 0x8;
constexpr uint32_t LF_SEARCH_OVER = 0x40;
constexpr uint32_t LF_CUTTERS_PICKED = 0x80;
constexpr uint32_t LF_SEARCH_RUNS = 0x100;
constexpr uint32_t LF_CHASE_SOUND_1 = 0x200;
constexpr uint32_t LF_CHASE_SOUND_2 = 0x400;
constexpr uint32_t LF_TRUCK_SENT = 0x800;
constexpr uint32_t LF_CUTTERS_AVAILABLE = 0x1000;
constexpr uint32_t LF_HINT_REGION35 = 0x2000;
constexpr uint32_t LF_FENCE_ALARM = 0x100000;
constexpr uint32_t LF_EXIT_REACHED = 0x200000;
constexpr uint32_t LF_SEARCH_TRIGGERED = 0x400000;
constexpr uint32_t LF_BEEN_OUTSIDE = 0x800000;
constexpr uint32_t LF_WOODS_SEARCHED = 0x2000000;
constexpr uint32_t LF_WOOD_HUT_AREA = 0x4000000;
constexpr uint32_t LF_DOGS = 0x8000000;
constexpr uint32_t LF_FERRET_SPOKE = 0x20000000;
constexpr uint32_t LF_DISCOVERED = 0x40000000;
constexpr uint32_t LF_LINE_853_ENDED = 0x80000000;

// flags2
constexpr uint32_t LF2_TRUCK_STOPPED = 0x1;
constexpr uint32_t LF2_481_WALKS = 0x2;
constexpr uint32_t LF2_442_PRESENT = 0x4;
constexpr uint32_t LF2_PAIR_RETURNING = 0x8;
constexpr uint32_t LF2_266_ARRIVED = 0x10;
constexpr uint32_t LF2_265_ARRIVED = 0x20;
constexpr uint32_t LF2_BACK_AT_WORK = 0x40;
constexpr uint32_t LF2_DRIVER_SAW = 0x80;
constexpr uint32_t LF2_SEARCH_ENDED_EARLY = 0x200;
