// Level01's saved block: its layout (the save file's), the timer count and the flag bits. Kept
// apart from the module's other declarations so that the level's tests can read a saved block by
// the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 8;

struct LevelState {
    int32_t timerRunning[kTimerCount];  // 1 = running
    float timerRemaining[kTimerCount];  // seconds left
    uint32_t flagsA;                    // progress (FA_ bits)
    uint32_t flagsB;                    // hints and areas (FB_ bits)
    uint32_t flagsC;                    // FC_ bits
    int32_t chatterBlocked;             // never set; the chatter runs while it is 0
    int32_t sg_gameOrMovieStatus;       // 2 game, 0 cut-scene
    uint32_t timerClock;                // game ms of the last timer pass
    int32_t lastSeer;                   // the conversation character whose view cone last held the player
    int32_t cutScene;                   // 0 none, 1 to 7
    int32_t unusedHundred;              // 100 from ResetLevelState, never read
    int32_t areaState;                  // 0 to 3, the hut-area state machine
    int32_t speakerLine;                // the current speaker's line (low 16 bits), 0 none
    int32_t speakerUnit;                // -1 none
    int32_t chatterUnit;                // -1 none
    int32_t lastChatter;                // -1 none
    uint32_t flagsD;                    // FD_ bits
};
static_assert(offsetof(LevelState, timerRemaining) == 32);
static_assert(offsetof(LevelState, flagsA) == 64);
static_assert(offsetof(LevelState, flagsB) == 68);
static_assert(offsetof(LevelState, flagsC) == 72);
static_assert(offsetof(LevelState, chatterBlocked) == 76);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 80);
static_assert(offsetof(LevelState, timerClock) == 84);
static_assert(offsetof(LevelState, lastSeer) == 88);
static_assert(offsetof(LevelState, cutScene) == 92);
static_assert(offsetof(LevelState, unusedHundred) == 96);
static_assert(offsetof(LevelState, areaState) == 100);
static_assert(offsetof(LevelState, speakerLine) == 104);
static_assert(offsetof(LevelState, speakerUnit) == 108);
static_assert(offsetof(LevelState, chatterUnit) == 112);
static_assert(offsetof(LevelState, lastChatter) == 116);
static_assert(offsetof(LevelState, flagsD) == 120);

// flagsA
constexpr uint32_t FA_HUT_GUARDS_POSTED = 0x1;
constexpr uint32_t FA_REINFORCEMENT_ARMED = 0x2;
constexpr uint32_t FA_END_CUTSCENE = 0x4;
constexpr uint32_t FA_WEATHER_ON = 0x8;
constexpr uint32_t FA_OFFICER_TALKED = 0x10;
constexpr uint32_t FA_TIMER0_EXPIRED = 0x20;
constexpr uint32_t FA_FIRST_PICKUP_SHOWN = 0x40;
constexpr uint32_t FA_TUNNELLER_MET = 0x80;
constexpr uint32_t FA_ITEM138_PICKED = 0x200;
constexpr uint32_t FA_ITEM138_DELIVERED = 0x400;
constexpr uint32_t FA_ITEM138_HANDED = 0x800;
constexpr uint32_t FA_ITEM140_PICKED = 0x1000;
constexpr uint32_t FA_ITEM140_GIVEN = 0x2000;
constexpr uint32_t FA_ITEM212_PICKED = 0x4000;
constexpr uint32_t FA_ITEM212_GIVEN = 0x8000;
constexpr uint32_t FA_FORGER_THIRD_LINE = 0x10000;
constexpr uint32_t FA_EXTRA_GUARDS_ACTIVE = 0x20000;
constexpr uint32_t FA_HUT_GUARDS_RELEASED = 0x40000;
constexpr uint32_t FA_TIMER2_OR_233_KILLED = 0x80000;
constexpr uint32_t FA_CAUGHT_IN_HUT_AREA = 0x100000;
constexpr uint32_t FA_FAILED_ARREST = 0x200000;
constexpr uint32_t FA_FAILED_KILLED = 0x400000;
constexpr uint32_t FA_SUCCESS = 0x800000;
constexpr uint32_t FA_GUARD233_PATROL = 0x1000000;
constexpr uint32_t FA_LEADER_TALKED = 0x2000000;
constexpr uint32_t FA_FORGER_MET = 0x4000000;
constexpr uint32_t FA_TUNNELLER_LAST_LINE = 0x8000000;
constexpr uint32_t FA_POSTED_207 = 0x20000000;
constexpr uint32_t FA_POSTED_205 = 0x40000000;
constexpr uint32_t FA_POSTED_206 = 0x80000000;

// flagsB
constexpr uint32_t FB_HINT_ITEM212 = 0x2;
constexpr uint32_t FB_HINT_ITEM140 = 0x4;
constexpr uint32_t FB_HINT_TIMER7 = 0x8;
constexpr uint32_t FB_HINT_FORGER_REGION = 0x10;
constexpr uint32_t FB_HINT_REGION36 = 0x20;
constexpr uint32_t FB_HINT_STEALTH = 0x40;
constexpr uint32_t FB_TALK_PROMPT = 0x80;
constexpr uint32_t FB_HINT_FIRE = 0x100;
constexpr uint32_t FB_HINT_HELD_STEALTH = 0x200;
constexpr uint32_t FB_MESSAGE_REGION41 = 0x400;
constexpr uint32_t FB_HINT_MOVEMENT1 = 0x800;
constexpr uint32_t FB_HINT_MOVEMENT0 = 0x1000;
constexpr uint32_t FB_BRING_BACK_227 = 0x2000;
constexpr uint32_t FB_HINT_HUT_REGIONS = 0x4000;
constexpr uint32_t FB_BRING_BACK_228 = 0x8000;
constexpr uint32_t FB_HINT_YARD_REGIONS = 0x10000;
constexpr uint32_t FB_HINT_FENCE_REGIONS = 0x20000;
constexpr uint32_t FB_LADDER_ACTIVE = 0x40000;
constexpr uint32_t FB_HINT_GUARDS_160_161 = 0x80000;
constexpr uint32_t FB_HINT_GUARD_162 = 0x100000;
constexpr uint32_t FB_GUARDS_RESTORED = 0x200000;
constexpr uint32_t FB_POSTED_208 = 0x400000;
constexpr uint32_t FB_POSTED_209 = 0x800000;
constexpr uint32_t FB_HINT_ITEM236 = 0x1000000;
constexpr uint32_t FB_HINT_REGION39 = 0x2000000;
constexpr uint32_t FB_ITEM212_DELIVERED = 0x4000000;
constexpr uint32_t FB_OBJECTIVE_J_SHOWN = 0x8000000;
constexpr uint32_t FB_AREA1 = 0x10000000;
constexpr uint32_t FB_AREA2 = 0x20000000;
constexpr uint32_t FB_AREA3 = 0x40000000;

// flagsC
constexpr uint32_t FC_HEARING_233 = 0x2;
constexpr uint32_t FC_ALARM_RUN = 0x8;

// flagsD
constexpr uint32_t FD_HUD_TIMER = 0x1;
constexpr uint32_t FD_SPAWN57_ARMED = 0x2;
constexpr uint32_t FD_LAST_SIGHTING_ZERO = 0x4;
