// Level05's saved block: its layout (the save file's) and the flag bits. Kept apart from the
// module's other declarations so that the level's tests can read a saved block by the module's
// own struct.
#pragma once

#include <cstddef>
#include <cstdint>

struct LevelState {
    int32_t timer0Running;         // 1 = running
    float timer0Remaining;         // seconds left
    int32_t timer0FiredIndex;      // the fired flag's index: always 0 (a saved value is ignored)
    int32_t timer0Fired;           // the blast timer has run out
    int32_t cleared16;             // cleared at start, never read
    int32_t objectiveADone;        // the player reached region 23
    int32_t halfTrackStolen;       // driven into region 12 (objective B)
    int32_t halfTrackRepaired;
    int32_t repairInProgress;      // the player's timed repair runs
    int32_t codebookBurnt;
    int32_t tankMoving;            // tank and train set moving (region 6)
    int32_t region2Entered;        // the blast timer was started
    int32_t cleared48;
    int32_t cleared52;
    int32_t action194Done;         // region 1's action
    int32_t hint14Shown;
    int32_t toolHintShown;
    int32_t hint15Shown;
    int32_t hint13Shown;
    int32_t quietWord;             // set on the theft or by event 52; not read otherwise
    int32_t waypoint73Reached;     // objective C
    int32_t crittersOn;            // the chicken groups run (the player is in region 16)
    int32_t forestChase;           // region 7
    int32_t beenInRegion16;        // never cleared once set
    int32_t cleared96;
    int32_t critterGroups[3];      // this start's handles are kept, the block's copies ignored
    int32_t inHalfTrack;           // the player sits in the half-track
    int32_t cleared116;
    uint32_t flagsG;               // FG_ bits
    int32_t introMovieAtStart;     // not read
    int32_t sg_gameOrMovieStatus;  // 2 game, 0 cut-scene
    uint32_t timerClock;           // game ms of the last timer pass
    int32_t alarmSpawnArmed;
    int32_t guardDeaths;           // deaths among units 62, 64, 65, 66
};
static_assert(offsetof(LevelState, timer0Remaining) == 4);
static_assert(offsetof(LevelState, timer0FiredIndex) == 8);
static_assert(offsetof(LevelState, timer0Fired) == 12);
static_assert(offsetof(LevelState, cleared16) == 16);
static_assert(offsetof(LevelState, objectiveADone) == 20);
static_assert(offsetof(LevelState, halfTrackStolen) == 24);
static_assert(offsetof(LevelState, halfTrackRepaired) == 28);
static_assert(offsetof(LevelState, repairInProgress) == 32);
static_assert(offsetof(LevelState, codebookBurnt) == 36);
static_assert(offsetof(LevelState, tankMoving) == 40);
static_assert(offsetof(LevelState, region2Entered) == 44);
static_assert(offsetof(LevelState, cleared48) == 48);
static_assert(offsetof(LevelState, cleared52) == 52);
static_assert(offsetof(LevelState, action194Done) == 56);
static_assert(offsetof(LevelState, hint14Shown) == 60);
static_assert(offsetof(LevelState, toolHintShown) == 64);
static_assert(offsetof(LevelState, hint15Shown) == 68);
static_assert(offsetof(LevelState, hint13Shown) == 72);
static_assert(offsetof(LevelState, quietWord) == 76);
static_assert(offsetof(LevelState, waypoint73Reached) == 80);
static_assert(offsetof(LevelState, crittersOn) == 84);
static_assert(offsetof(LevelState, forestChase) == 88);
static_assert(offsetof(LevelState, beenInRegion16) == 92);
static_assert(offsetof(LevelState, cleared96) == 96);
static_assert(offsetof(LevelState, critterGroups) == 100);
static_assert(offsetof(LevelState, inHalfTrack) == 112);
static_assert(offsetof(LevelState, cleared116) == 116);
static_assert(offsetof(LevelState, flagsG) == 120);
static_assert(offsetof(LevelState, introMovieAtStart) == 124);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 128);
static_assert(offsetof(LevelState, timerClock) == 132);
static_assert(offsetof(LevelState, alarmSpawnArmed) == 136);
static_assert(offsetof(LevelState, guardDeaths) == 140);

// flagsG
constexpr uint32_t FG_BOARD_HINT = 0x2;
constexpr uint32_t FG_VEHICLE131_DISABLED = 0x4;
constexpr uint32_t FG_DISABLING_131 = 0x8;
constexpr uint32_t FG_GOONS_CUTSCENE = 0x10;
constexpr uint32_t FG_GOONS_FAILURE = 0x20;
constexpr uint32_t FG_SEEN_IN_HALFTRACK = 0x40;
constexpr uint32_t FG_MECHANIC_WORKS = 0x400;
constexpr uint32_t FG_TOOL_PICKED = 0x800;
constexpr uint32_t FG_IN_VEHICLE131 = 0x2000;
constexpr uint32_t FG_REGION27 = 0x4000;
constexpr uint32_t FG_REGION30 = 0x8000;
constexpr uint32_t FG_MECHANIC_SENT = 0x10000;
constexpr uint32_t FG_TWO_GUARDS_DEAD = 0x20000;

// The context kinds event 42 chooses.
enum ContextKind : int32_t { CK_NONE, CK_REPAIR, CK_DISABLE_131, CK_ACTION_194, CK_BURN_CODEBOOK };
