// Level07's saved block: its layout (the save file's, padding included) and the flag bits. Kept
// apart from the module's other declarations so that the level's tests can read a saved block by
// the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 15;
constexpr int32_t kObjectiveSlots = 9;

struct LevelState {
    int32_t timerRunning[kTimerCount];     // 1 = running
    float timerRemaining[kTimerCount];     // seconds left
    int32_t talkPartner;                   // found by the last context query
    uint8_t objectiveKeys[kObjectiveSlots];  // as MissionAddObjective answered them
    uint8_t padding133[3];
    int32_t distraction;                   // the distraction record's handle
    uint32_t progress;                     // PF_ bits
    int16_t speakerLine;                   // the blocking line, 0 none
    uint8_t padding146[2];
    int32_t speakerUnit;                   // -1 none
    int32_t deferredSelector;              // the forger's selector kept over his introduction
    int32_t tunnelState;                   // TS_ values
    int32_t distractionState;              // DS_ values
    uint32_t timerClock;                   // game ms of the last timer pass
    int32_t pendingCutScene;               // 0 none, 2 collapse, 3 end
    int32_t sg_gameOrMovieStatus;          // 2 game, 0 cut-scene
    uint32_t flags2;                       // F2_ bits
};
static_assert(offsetof(LevelState, timerRemaining) == 60);
static_assert(offsetof(LevelState, talkPartner) == 120);
static_assert(offsetof(LevelState, objectiveKeys) == 124);
static_assert(offsetof(LevelState, padding133) == 133);
static_assert(offsetof(LevelState, distraction) == 136);
static_assert(offsetof(LevelState, progress) == 140);
static_assert(offsetof(LevelState, speakerLine) == 144);
static_assert(offsetof(LevelState, padding146) == 146);
static_assert(offsetof(LevelState, speakerUnit) == 148);
static_assert(offsetof(LevelState, deferredSelector) == 152);
static_assert(offsetof(LevelState, tunnelState) == 156);
static_assert(offsetof(LevelState, distractionState) == 160);
static_assert(offsetof(LevelState, timerClock) == 164);
static_assert(offsetof(LevelState, pendingCutScene) == 168);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 172);
static_assert(offsetof(LevelState, flags2) == 176);

enum TunnelState : int32_t { TS_FULLY_OPEN = 0, TS_OPEN = 1, TS_COVERED = 2 };
enum DistractionState : int32_t {
    DS_IDLE = 0,
    DS_BOX_OPEN = 1,
    DS_INIT = 2,
    DS_WALKING = 3,
    DS_GUARD_DRAWN = 5,
    DS_OVER = 6,
};

// progress
constexpr uint32_t PF_ITEM5 = 0x2;
constexpr uint32_t PF_ITEM20 = 0x4;
constexpr uint32_t PF_ITEM112 = 0x8;
constexpr uint32_t PF_ITEM122 = 0x10;
constexpr uint32_t PF_PAPERS = 0x20;
constexpr uint32_t PF_ITEM165 = 0x40;
constexpr uint32_t PF_FORGER_INTRO = 0x80;
constexpr uint32_t PF_FORGER_TOOK = 0x400;
constexpr uint32_t PF_FORGER_ASKED = 0x800;
constexpr uint32_t PF_TUNNEL_FOUND = 0x1000;
constexpr uint32_t PF_COLLAPSE = 0x2000;
constexpr uint32_t PF_END = 0x4000;
constexpr uint32_t PF_GUARD150_SENT = 0x40000;
constexpr uint32_t PF_FIRST_FRAME = 0x400000;
constexpr uint32_t PF_158_LEFT = 0x1000000;
constexpr uint32_t PF_GUARD164_REACTED = 0x10000000;
constexpr uint32_t PF_SINGING = 0x20000000;
constexpr uint32_t PF_TUNNEL_HINT = 0x40000000;

// flags2
constexpr uint32_t F2_COVER_ENABLED = 0x1;
constexpr uint32_t F2_158_SENT = 0x2;
constexpr uint32_t F2_FORGING = 0x4;
constexpr uint32_t F2_DISTRACTION_OFFERED = 0x8;
constexpr uint32_t F2_SPAWN_ARMED = 0x20;
constexpr uint32_t F2_IN_COMPOUND = 0x40;
constexpr uint32_t F2_PUSHING = 0x80;
constexpr uint32_t F2_158_CRAWLING = 0x100;
