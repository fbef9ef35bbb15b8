// Level08's saved block: its layout (the save file's: sixty 32-bit words), the named flags and the
// bit flags. Kept apart from the module's other declarations so that the level's tests can read a
// saved block by the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 6;
constexpr int32_t kNamedFlagCount = 32;

struct LevelState {
    int32_t timerRunning[kTimerCount];  // 1 = running
    float timerRemaining[kTimerCount];  // seconds left
    int32_t unused12[6];                // cleared at Init only
    int32_t named[kNamedFlagCount];     // NF_ indices; only ever compared with 0
    int32_t spawnArmed;                 // spawn point 77 armed while the monitor is on
    int32_t unused51;
    uint32_t bits;                      // B_ bits
    int32_t conversation;               // 1 while the level's own hail plays
    uint32_t timerClock;                // game ms of the last timer pass
    int32_t sg_gameOrMovieStatus;       // 2 game, 0 cut-scene
    int32_t pendingCutScene;            // 1 the truck's ending, 0 none
    int32_t speakerLine;                // the blocking line (low 16 bits), 0 none
    int32_t speakerUnit;                // -1 none
    uint32_t word59;                    // W59_ bits (others kept)
};
static_assert(offsetof(LevelState, timerRemaining) == 24);
static_assert(offsetof(LevelState, unused12) == 48);
static_assert(offsetof(LevelState, named) == 72);
static_assert(offsetof(LevelState, spawnArmed) == 200);
static_assert(offsetof(LevelState, unused51) == 204);
static_assert(offsetof(LevelState, bits) == 208);
static_assert(offsetof(LevelState, conversation) == 212);
static_assert(offsetof(LevelState, timerClock) == 216);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 220);
static_assert(offsetof(LevelState, pendingCutScene) == 224);
static_assert(offsetof(LevelState, speakerLine) == 228);
static_assert(offsetof(LevelState, speakerUnit) == 232);
static_assert(offsetof(LevelState, word59) == 236);

// The named flags, by index.
enum NamedFlag : int32_t {
    NF_HELP_GOONS = 0,
    NF_HELP_BUILD_AREA = 1,
    NF_HELP_GATE = 2,
    NF_HELP_KEY = 3,
    NF_HELP_PAPERS = 4,
    NF_HELP_GET_PAPERS = 5,
    NF_DEACTIVATE_UNITS = 6,
    NF_CREAK_QUIET = 7,
    NF_CREAK = 8,
    NF_SLEEPER_WAKES = 9,
    NF_PICKING_LOCK = 10,
    NF_PICKED_LOCK = 11,
    NF_GOT_KEYS = 12,
    NF_GOT_PAPERS = 13,
    NF_OFFICER_QUESTION = 14,
    NF_OFFICER_CALLING = 15,
    NF_OFFICER_CALL_MADE = 16,
    NF_PASS_A_SEEN = 17,
    NF_PASS_B_SEEN = 18,
    NF_PASS_C_SEEN = 19,
    NF_HAIL_1 = 20,
    NF_HAIL_2 = 21,
    NF_PASS_SHOWN = 22,
    NF_GUARD_SPEECH = 23,
    NF_AGGRESSIVE_VEHICLE = 24,
    NF_LEGAL_AREA = 25,
    NF_ILLEGAL_OVER = 26,
    NF_RESISTANCE_KILLED = 27,
    NF_ARRESTED = 28,
    NF_DEAD = 29,
    NF_IN_EXIT_ZONE = 30,
    NF_END_LEVEL = 31,
};

// bits
constexpr uint32_t B_LINE_854 = 0x1;
constexpr uint32_t B_SUPPLY_TRUCK = 0x2;
constexpr uint32_t B_TRUCK_HINT = 0x4;
constexpr uint32_t B_VEHICLE_IN_REGION0 = 0x8;
constexpr uint32_t B_ITEM207 = 0x10;
constexpr uint32_t B_CHECKING_TRUCK = 0x20;
constexpr uint32_t B_OFFICER_AT_PHONE = 0x80;
constexpr uint32_t B_190_SENT = 0x100;
constexpr uint32_t B_END_STARTED = 0x200;

// word59
constexpr uint32_t W59_DEPOT_OBJECTIVES = 0x1;
