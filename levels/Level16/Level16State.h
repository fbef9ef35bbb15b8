// Level16's saved block: its layout (the save file's), the timer count and the flag bits. Kept
// apart from the module's other declarations so that the level's tests can read a saved block by
// the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTimerCount = 16;
constexpr int32_t kPhaseCount = 3;     // phases 1 to 3
constexpr int32_t kZoneStepMost = 4;   // zone steps 0 to 4

// Which bank the remembered line came from (the word after the line).
constexpr uint16_t kLineBankSpeech = 0;
constexpr uint16_t kLineBankLevel = 1;

struct LevelState {
    int32_t timerRunning[kTimerCount];  // 1 = running
    float timerRemaining[kTimerCount];  // seconds left
    uint32_t flagsA;                    // FA_ bits
    uint32_t flagsB;                    // FB_ bits
    uint32_t flagsC;                    // FC_ bits
    int32_t phase;                      // 1 goods yard, 2 military yard, 3 concourse
    int32_t zoneStep;                   // 0 to 4, the concourse's streaming state
    int32_t alertSpawnMode;             // 0 none, 1 to 3: the phase whose alert spawn point is armed
    int32_t conversation;               // 0 none, 1 soldiers' talk, 2 arrest talk, 3 its tail
    int32_t sg_gameOrMovieStatus;       // 2 game, 0 movie or cut-scene
    int32_t movieKind;                  // 1 opening, 2 identification, 3 completion
    uint32_t timerClock;                // game ms of the last timer pass
    uint16_t lastLine;                  // the remembered line, 0 none
    uint16_t lastLineBank;              // kLineBank*: 0 (also in older saves) the speech bank
    int32_t lastSpeaker;                // -1 none
    int32_t reserved176;                // -1
    int32_t reserved180;                // -1
    uint32_t flagsD;                    // FD_ bits
};
static_assert(offsetof(LevelState, timerRemaining) == 64);
static_assert(offsetof(LevelState, flagsA) == 128);
static_assert(offsetof(LevelState, flagsB) == 132);
static_assert(offsetof(LevelState, flagsC) == 136);
static_assert(offsetof(LevelState, phase) == 140);
static_assert(offsetof(LevelState, zoneStep) == 144);
static_assert(offsetof(LevelState, alertSpawnMode) == 148);
static_assert(offsetof(LevelState, conversation) == 152);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 156);
static_assert(offsetof(LevelState, movieKind) == 160);
static_assert(offsetof(LevelState, timerClock) == 164);
static_assert(offsetof(LevelState, lastLine) == 168);
static_assert(offsetof(LevelState, lastLineBank) == 170);
static_assert(offsetof(LevelState, lastSpeaker) == 172);
static_assert(offsetof(LevelState, reserved176) == 176);
static_assert(offsetof(LevelState, reserved180) == 180);
static_assert(offsetof(LevelState, flagsD) == 184);
static_assert(sizeof(LevelState) == 188);

// flagsA
constexpr uint32_t FA_HINT_REGION5 = 0x1;
constexpr uint32_t FA_HINT_REGION26 = 0x2;
constexpr uint32_t FA_HINT_REGION28 = 0x4;
constexpr uint32_t FA_HINT_REGION29 = 0x8;
constexpr uint32_t FA_HINT_REGION31 = 0x20;
constexpr uint32_t FA_HINT_REGION30 = 0x40;
constexpr uint32_t FA_HINT_REGION33 = 0x100;
constexpr uint32_t FA_HINT_REGION27 = 0x200;
constexpr uint32_t FA_PHASE2_ENTERED = 0x400;
constexpr uint32_t FA_PHASE3_ENTERED = 0x800;
constexpr uint32_t FA_ARREST_STARTED = 0x1000;
constexpr uint32_t FA_CIVILIAN_ARRESTED = 0x2000;
constexpr uint32_t FA_TAP1_DONE = 0x4000;
constexpr uint32_t FA_TAP2_DONE = 0x8000;
constexpr uint32_t FA_TAP3_DONE = 0x10000;
constexpr uint32_t FA_TICKET_BOUGHT = 0x20000;
constexpr uint32_t FA_TRAIN_A_STARTED = 0x40000;
constexpr uint32_t FA_TRAIN_B_STARTED = 0x80000;
constexpr uint32_t FA_CLERK_TALKED = 0x200000;
constexpr uint32_t FA_SOLDIER78_TURNED = 0x400000;
constexpr uint32_t FA_ITEM126_PICKED = 0x800000;
constexpr uint32_t FA_ITEM126_ACTIVE = 0x1000000;
constexpr uint32_t FA_TAP1_RUNNING = 0x2000000;
constexpr uint32_t FA_TAP2_RUNNING = 0x4000000;
constexpr uint32_t FA_TAP3_RUNNING = 0x8000000;
constexpr uint32_t FA_UNIT92_ANSWERED = 0x10000000;
constexpr uint32_t FA_COVER_BLOWN = 0x20000000;
constexpr uint32_t FA_PASSED_CIVILIAN = 0x40000000;
constexpr uint32_t FA_IDENTIFIED = 0x80000000;

// flagsB
constexpr uint32_t FB_CHASE1 = 0x1;
constexpr uint32_t FB_CHASE2 = 0x2;
constexpr uint32_t FB_ALARM_ON = 0x4;
constexpr uint32_t FB_REFUGE_REACHED = 0x8;
constexpr uint32_t FB_TICKET_WAIT_LEAVE = 0x10;
constexpr uint32_t FB_ID_CUTSCENE_ENDED = 0x20;
constexpr uint32_t FB_WAIT_CLERK_ANSWER = 0x40;
constexpr uint32_t FB_NO_INTERACTIONS = 0x100;
constexpr uint32_t FB_GATE_TARGETED = 0x200;
constexpr uint32_t FB_TICKET_HANDED = 0x400;
constexpr uint32_t FB_STEAM_RUNNING = 0x1000;
constexpr uint32_t FB_IN_REGION9 = 0x2000;
constexpr uint32_t FB_GUARD_TALK_DONE = 0x4000;
constexpr uint32_t FB_ZONE_A = 0x10000;
constexpr uint32_t FB_ZONE_B = 0x20000;
constexpr uint32_t FB_ZONE_C = 0x40000;
constexpr uint32_t FB_DOOR163_OPENED = 0x100000;
constexpr uint32_t FB_VALVE_TURNING = 0x200000;
constexpr uint32_t FB_MONEY_HANDED = 0x400000;
constexpr uint32_t FB_UNIT167_SENT = 0x800000;
constexpr uint32_t FB_SECOND_CHECK_ARMED = 0x1000000;
constexpr uint32_t FB_SECOND_CHECK_STARTED = 0x2000000;
constexpr uint32_t FB_REINFORCEMENT80_ACTIVE = 0x4000000;
constexpr uint32_t FB_REINFORCEMENT81_ACTIVE = 0x8000000;
constexpr uint32_t FB_REARM_ALERT_SPAWNING = 0x10000000;
constexpr uint32_t FB_ZONE_D = 0x20000000;
constexpr uint32_t FB_ACCOMPLISHED = 0x80000000;

// flagsC
constexpr uint32_t FC_SOLDIER78_SUSPICIOUS = 0x1;
constexpr uint32_t FC_DOGS_RELEASED = 0x4;
constexpr uint32_t FC_ARREST_INTERRUPTED = 0x8;
constexpr uint32_t FC_IDLE78 = 0x10;
constexpr uint32_t FC_IDLE77 = 0x20;
constexpr uint32_t FC_SHAKE_ENDED = 0x40;
constexpr uint32_t FC_SHAKE_STARTED = 0x80;
constexpr uint32_t FC_REFUGE_58_ONLY = 0x100;
constexpr uint32_t FC_QUESTION_ASKED = 0x400;
constexpr uint32_t FC_ZONE_B_ONCE = 0x800;
constexpr uint32_t FC_REGION0_DONE = 0x1000;

// flagsD
constexpr uint32_t FD_DISGUISED = 0x1;
constexpr uint32_t FD_MONITOR_WAS_ON = 0x2;
constexpr uint32_t FD_ALARM_LEVEL1 = 0x4;
constexpr uint32_t FD_RUMBLE = 0x8;
