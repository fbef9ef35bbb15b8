// Level14's saved block: its layout (the save file's), the table sizes and the flag bits. Kept
// apart from the module's other declarations so that the level's tests can read a saved block by
// the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

// Fixes the byte layout of the level's saved state: table sizes, the block itself, checks on its
// offsets and the bits of its three flag words. The landscape code works directly on this block,
// pairing sectionSlots, which says where sections stand, with sectionInUse, which says which
// landscapes are taken. The table sizes set the offsets, so changing one moves the fields after
// its array and stops the build at the checks. The flag values are stored as they are and belong
// to the format as much as the offsets do.
constexpr int32_t kTimerCount = 24;
constexpr int32_t kListedCount = 15;
constexpr int32_t kIdleCount = 11;  // the first eleven listed units have idle timers
constexpr int32_t kStopCount = 16;
// Also the size of the section and successor tables in the landscape code, so a new landscape
// needs an entry in both as well as room in the saved block.
constexpr int32_t kLandscapeCount = 15;
// Fewer slots than landscapes, so even with ten sections placed at least five landscapes remain
// free to choose.
constexpr int32_t kSlotCount = 10;

// The extent is not stored: it is half the landscape's length either side of position. Clearing
// active leaves the other two values in place, so they mean a placed section only while active is
// 1.
struct SectionSlot {
    int32_t landscape;
    float position;  // the section's centre on the third axis
    int32_t active;  // 1 when placed
};

// Each member is built from four-byte values, so the block has no padding. Keep to fixed-width
// types, since a pointer would change size with the platform. The reserved words hold later fields
// at their offsets and cannot simply be dropped.
struct LevelState {
    // Runs parallel to timerLeft: the same index in both arrays is one timer.
    int32_t timerOn[kTimerCount];
    float timerLeft[kTimerCount];
    int32_t reserved192;
    int32_t spawnsLeft[3];  // spawn kinds 1, 2, 3
    int32_t reserved208[2];
    int32_t collectorStop;
    int32_t gestapoStop;
    int32_t carriage;  // 1..7
    uint32_t progressFlags;
    uint32_t sceneFlags;
    int32_t trackedLine;  // low 16 bits: the tracked speech id (0 none); high 16 bits padding
    int32_t trackedSpeaker;
    int32_t listedUnits[kListedCount];
    int32_t idleTimerOn[kIdleCount];
    float idleTimerLeft[kIdleCount];
    int32_t stopOccupied[kStopCount];
    int32_t currentPassenger;  // 85, 86, -1 or a stop
    int32_t reserved460[8];
    uint32_t lastTickTime;
    int32_t hideWaypoint;
    int32_t hideRegion;
    int32_t trackedLineBank;  // 1: the tracked line came from the level bank, 0: the speech bank
    int32_t companionHeld;
    int32_t reserved512;
    int32_t scriptRunning;  // 2 checks run, 0 a cut-scene plays
    int32_t cutScene;       // 2 Gestapo arrival, 4 end jump
    // Indexed by landscape, not by slot. It must agree with the active slots: a mark left behind
    // would keep its landscape from being chosen again.
    int32_t sectionInUse[kLandscapeCount];
    // The slots are in no order along the track, because a new section takes the first free one;
    // the furthest section is found by comparing positions.
    SectionSlot sectionSlots[kSlotCount];
    int32_t ambientSpeaker;
    int32_t lastAmbientSpeaker;
    uint32_t trainFlags;
    int32_t gestapoLosses;
};
// Ten slots of 12 bytes fill the 120 bytes from 584 to 704, where ambientSpeaker begins.
static_assert(sizeof(SectionSlot) == 12);
static_assert(offsetof(LevelState, timerLeft) == 96);
static_assert(offsetof(LevelState, reserved192) == 192);
static_assert(offsetof(LevelState, spawnsLeft) == 196);
static_assert(offsetof(LevelState, reserved208) == 208);
static_assert(offsetof(LevelState, collectorStop) == 216);
static_assert(offsetof(LevelState, gestapoStop) == 220);
static_assert(offsetof(LevelState, carriage) == 224);
static_assert(offsetof(LevelState, progressFlags) == 228);
static_assert(offsetof(LevelState, sceneFlags) == 232);
static_assert(offsetof(LevelState, trackedLine) == 236);
static_assert(offsetof(LevelState, trackedSpeaker) == 240);
static_assert(offsetof(LevelState, listedUnits) == 244);
static_assert(offsetof(LevelState, idleTimerOn) == 304);
// Eleven four-byte entries take 44 bytes, so idleTimerOn at 304 is followed by this array at 348
// and by stopOccupied at 392.
static_assert(offsetof(LevelState, idleTimerLeft) == 348);
static_assert(offsetof(LevelState, stopOccupied) == 392);
static_assert(offsetof(LevelState, currentPassenger) == 456);
static_assert(offsetof(LevelState, reserved460) == 460);
static_assert(offsetof(LevelState, lastTickTime) == 492);
static_assert(offsetof(LevelState, hideWaypoint) == 496);
static_assert(offsetof(LevelState, hideRegion) == 500);
static_assert(offsetof(LevelState, trackedLineBank) == 504);
static_assert(offsetof(LevelState, companionHeld) == 508);
static_assert(offsetof(LevelState, reserved512) == 512);
static_assert(offsetof(LevelState, scriptRunning) == 516);
static_assert(offsetof(LevelState, cutScene) == 520);
static_assert(offsetof(LevelState, sectionInUse) == 524);
static_assert(offsetof(LevelState, sectionSlots) == 584);
static_assert(offsetof(LevelState, ambientSpeaker) == 704);
static_assert(offsetof(LevelState, lastAmbientSpeaker) == 708);
static_assert(offsetof(LevelState, trainFlags) == 712);
static_assert(offsetof(LevelState, gestapoLosses) == 716);
// Catches a field added at the end, which would leave each offset check above satisfied.
static_assert(sizeof(LevelState) == 720);

// progressFlags
constexpr uint32_t PF_COLLECTOR_RELEASED = 0x1;  // the player never showed his ticket
// Bits 0x8, 0x100, 0x100000 and 0x400000 have no name in this group. Closing the gaps by
// renumbering would change the meaning of blocks already saved.
constexpr uint32_t PF_TICKET_SHOWN = 0x2;
constexpr uint32_t PF_ARRIVAL_STARTED = 0x4;
constexpr uint32_t PF_ITEM69_TAKEN = 0x10;
constexpr uint32_t PF_OBJECTIVE_B = 0x20;
constexpr uint32_t PF_COLLECTOR_INSPECTING = 0x40;
constexpr uint32_t PF_GESTAPO_REMOVED = 0x80;
constexpr uint32_t PF_OFF_DUTY_ORDERED = 0x200;
constexpr uint32_t PF_ALARM = 0x400;
constexpr uint32_t PF_GESTAPO_INSPECTING = 0x800;
constexpr uint32_t PF_SQUAD_SENT = 0x1000;
constexpr uint32_t PF_REMOVAL_ORDERED = 0x2000;
constexpr uint32_t PF_COLLECTOR_MOVE_ON = 0x4000;
constexpr uint32_t PF_GESTAPO_MOVE_ON = 0x8000;
constexpr uint32_t PF_CHASE_RELEASED = 0x10000;
constexpr uint32_t PF_GESTAPO_SEARCH_ENDED = 0x20000;
constexpr uint32_t PF_GESTAPO_KILLED = 0x40000;
constexpr uint32_t PF_COLLECTOR_RESUMES = 0x80000;
constexpr uint32_t PF_HINT_REGIONS_26_27 = 0x200000;
constexpr uint32_t PF_HINT_REGION_18 = 0x800000;
constexpr uint32_t PF_HINT_ITEM69 = 0x1000000;
constexpr uint32_t PF_OBJECTIVE_C_DONE = 0x2000000;
constexpr uint32_t PF_GESTAPO_RESUMES = 0x4000000;
constexpr uint32_t PF_CARRIAGE_C_ATTACK = 0x8000000;
constexpr uint32_t PF_PAPERS_PASSED = 0x10000000;
constexpr uint32_t PF_CHECKPOINT_CLEARED = 0x20000000;
constexpr uint32_t PF_HINT_REGION_28 = 0x40000000;
// The top bit of the word, which is why the flag words are unsigned.
constexpr uint32_t PF_GESTAPO_ALARM_SAID = 0x80000000;

// sceneFlags
constexpr uint32_t SF_QUIST_COOLING = 0x1;
constexpr uint32_t SF_ORMESBY_COOLING = 0x2;
constexpr uint32_t SF_GESTAPO_DONE_CHECKING = 0x10;
constexpr uint32_t SF_GESTAPO_AGAINST_PLAYER = 0x20;
constexpr uint32_t SF_WEAPON_TAKEN = 0x40;
constexpr uint32_t SF_239_ATTACKS = 0x80;
constexpr uint32_t SF_PASSENGERS_FRIGHTENED = 0x100;
constexpr uint32_t SF_COLLECTOR_WALKS_TO_PLAYER = 0x200;
constexpr uint32_t SF_GESTAPO_WALKS_TO_PLAYER = 0x400;
constexpr uint32_t SF_COMPANION_HINT_DONE = 0x800;
constexpr uint32_t SF_COMPANION_WAITS = 0x1000;
// While set, sections move at 500 instead of 5000.
constexpr uint32_t SF_END_JUMP = 0x2000;
constexpr uint32_t SF_ROOF_SOLDIERS_REMOVED = 0x4000;
constexpr uint32_t SF_MESSAGE_REGION_31 = 0x8000;

// trainFlags
constexpr uint32_t TF_INSIDE = 0x4;
constexpr uint32_t TF_DOOR167_OPENED = 0x8;
constexpr uint32_t TF_ALERT = 0x10;
// Gates only the player's hit test in UpdateLandscape; the other riders are tested without it.
constexpr uint32_t TF_HITS_CHECKED = 0x40;
// While set, the player can still be lost to the landscape. A hit, a fall and leaving through
// region 2 each clear it, so only the first of them counts.
constexpr uint32_t TF_PLAYER_ARMED = 0x80;
// Set once the sound has played for the placed section and cleared when that section is removed.
constexpr uint32_t TF_SOUND_LANDSCAPE4 = 0x100;
constexpr uint32_t TF_SOUND_LANDSCAPE10 = 0x200;
// The door bits do not follow the door numbers: 94 has 0x400 but 91 has 0x4000, so a bit cannot be
// worked out by shifting.
constexpr uint32_t TF_DOOR94_CLOSED = 0x400;
constexpr uint32_t TF_DOOR95_CLOSED = 0x800;
constexpr uint32_t TF_DOOR96_CLOSED = 0x1000;
constexpr uint32_t TF_DOOR97_CLOSED = 0x2000;
constexpr uint32_t TF_DOOR91_CLOSED = 0x4000;
constexpr uint32_t TF_DOOR92_CLOSED = 0x8000;
constexpr uint32_t TF_DOOR98_CLOSED = 0x10000;
constexpr uint32_t TF_GESTAPO_ABSENT = 0x20000;
constexpr uint32_t TF_ARRIVAL_DUE = 0x40000;
constexpr uint32_t TF_ARRIVAL_WITHOUT_COLLECTOR = 0x80000;
constexpr uint32_t TF_ITEM106_TAKEN = 0x100000;
