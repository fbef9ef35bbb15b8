// LevelA's saved block: its layout (the save file's), the deadline-slot count and the flag bits.
// Kept apart from the module's other declarations so that the level's tests can read a saved block
// by the module's own struct.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kDeadlineCount = 45;
constexpr int32_t kBomberCount = 5;
constexpr int32_t kFighterCount = 18;

// The bombers' indices in the block's arrays.
enum BomberIndex : int32_t { BOMBER_A, BOMBER_B, BOMBER_C, BOMBER_D, BOMBER_E };

struct FighterWord {
    uint32_t id;
    uint32_t alive;
};

struct LevelState {
    uint32_t sg_timerRunning[kDeadlineCount];  // only slots 14 and 15 are ever marked running
    float sg_deadline[kDeadlineCount];         // game ms at which a slot is due; 0 = not armed
    uint32_t sg_event65Answer;                 // 1, never changed
    uint32_t sg_storyFlags;                    // SF_ bits
    uint32_t sg_progressFlags;                 // PF_ bits
    uint32_t sg_effectFlags;                   // EF_ bits
    int32_t sg_conversation;                   // the conversation that still plays, 0 none
    int32_t sg_speechQueue;                    // the queue last created, 100 from the reset
    int32_t reserved180;                       // 100 from the reset, never read
    uint32_t sg_fighterHits;                   // fighters that got through
    uint32_t sg_fightersDestroyed;             // fighters shot down
    int32_t sg_gameOrMovieStatus;              // 2 game, 0 cut-scene
    uint32_t sg_lastFrameTime;                 // the clock TimeSince keeps
    int32_t sg_lastMovie;                      // 1 opening, 2 fuel jettison, 3 abandon aircraft; 0 none
    uint32_t sg_bobPhase;                      // 1 or 0
    uint32_t sg_bomberDown[kBomberCount];      // A to E, 1 while going down
    float sg_bomberRoll[kBomberCount];         // bank phase while flying, the bank itself while going down
    uint32_t sg_leadPartBroken;                // part 82 has broken off bomber A
    uint32_t reserved1C8[4];
    float sg_bomberClimb[kBomberCount];        // climb speeds while going down
    float sg_bomberSinkGain[kBomberCount];     // extra sink rates (A and E)
    uint32_t sg_flakBursts;                    // 1: the four flak points fire
    FighterWord sg_fighters[kFighterCount];    // filled by the reset in the fighter table's order
    int32_t sg_lastLine;                       // low 16 bits: the blocking line's sound id (0 none); high 16 padding
    int32_t sg_lastSpeaker;                    // -1 none
    uint32_t sg_boardPermit;                   // event 47's answer for the player and object 11
};
static_assert(offsetof(LevelState, sg_deadline) == 0x0B4);
static_assert(offsetof(LevelState, sg_event65Answer) == 0x168);
static_assert(offsetof(LevelState, sg_storyFlags) == 0x16C);
static_assert(offsetof(LevelState, sg_progressFlags) == 0x170);
static_assert(offsetof(LevelState, sg_effectFlags) == 0x174);
static_assert(offsetof(LevelState, sg_conversation) == 0x178);
static_assert(offsetof(LevelState, sg_speechQueue) == 0x17C);
static_assert(offsetof(LevelState, reserved180) == 0x180);
static_assert(offsetof(LevelState, sg_fighterHits) == 0x184);
static_assert(offsetof(LevelState, sg_fightersDestroyed) == 0x188);
static_assert(offsetof(LevelState, sg_gameOrMovieStatus) == 0x18C);
static_assert(offsetof(LevelState, sg_lastFrameTime) == 0x190);
static_assert(offsetof(LevelState, sg_lastMovie) == 0x194);
static_assert(offsetof(LevelState, sg_bobPhase) == 0x198);
static_assert(offsetof(LevelState, sg_bomberDown) == 0x19C);
static_assert(offsetof(LevelState, sg_bomberRoll) == 0x1B0);
static_assert(offsetof(LevelState, sg_leadPartBroken) == 0x1C4);
static_assert(offsetof(LevelState, reserved1C8) == 0x1C8);
static_assert(offsetof(LevelState, sg_bomberClimb) == 0x1D8);
static_assert(offsetof(LevelState, sg_bomberSinkGain) == 0x1EC);
static_assert(offsetof(LevelState, sg_flakBursts) == 0x200);
static_assert(offsetof(LevelState, sg_fighters) == 0x204);
static_assert(offsetof(LevelState, sg_lastLine) == 0x294);
static_assert(offsetof(LevelState, sg_lastSpeaker) == 0x298);
static_assert(offsetof(LevelState, sg_boardPermit) == 0x29C);
static_assert(sizeof(LevelState) == 672);

// Deadline slots with a name of their own (the others are numbered where they are armed).
constexpr int32_t SLOT_CONVERSATION1 = 0;
constexpr int32_t SLOT_FLAK_HIT = 1;
constexpr int32_t SLOT_CUTSCENE_FLAK = 2;
constexpr int32_t SLOT_FIRE_LIMIT = 3;
constexpr int32_t SLOT_FIRE_REMINDER = 4;
constexpr int32_t SLOT_JETTISON = 5;
constexpr int32_t SLOT_BATTLE_LINE = 6;
constexpr int32_t SLOT_EXTINGUISHER_HINT = 12;
constexpr int32_t SLOT_BOB1 = 14;
constexpr int32_t SLOT_BOB2 = 15;
constexpr int32_t SLOT_BURN_REMINDER = 17;
constexpr int32_t SLOT_BAIL_BLAST = 18;
constexpr int32_t SLOT_SUCCESS = 19;
constexpr int32_t SLOT_ABANDON = 20;
constexpr int32_t SLOT_PANEL_FIRST = 21;
constexpr int32_t SLOT_PANEL_LAST = 33;
constexpr int32_t SLOT_CREW_REMINDERS = 35;
constexpr int32_t SLOT_SHAKE_END = 36;
constexpr int32_t SLOT_BAIL_LIMIT = 38;
constexpr int32_t SLOT_DAMAGE_LINE = 39;
constexpr int32_t SLOT_PART_SOUND = 40;
constexpr int32_t SLOT_JUMP_LINE = 41;
constexpr int32_t SLOT_FLARE_END = 42;
constexpr int32_t SLOT_FLARE_STOP = 43;
constexpr int32_t SLOT_GUNNER_DEAD = 44;

// sg_storyFlags
constexpr uint32_t SF_FAILED = 0x2;
constexpr uint32_t SF_PLAYER_KILLED = 0x4;
constexpr uint32_t SF_COMPLETED = 0x8;
constexpr uint32_t SF_LEAD_HIT = 0x10;
constexpr uint32_t SF_FIRES_OUT = 0x20;
constexpr uint32_t SF_LIGHTER = 0x40;
constexpr uint32_t SF_ABANDON = 0x80;
constexpr uint32_t SF_ITEM14_BURNT = 0x100;
constexpr uint32_t SF_ITEM32_TAKEN = 0x200;
constexpr uint32_t SF_FIRE1_OUT = 0x400;
constexpr uint32_t SF_FIRE1_OUT_B = 0x800;
constexpr uint32_t SF_FIRE2_OUT = 0x1000;
constexpr uint32_t SF_EXTINGUISHING = 0x2000;
constexpr uint32_t SF_GUNNER_LEFT = 0x4000;
constexpr uint32_t SF_EXTINGUISHER_TAKEN = 0x8000;
constexpr uint32_t SF_CREW_QUIET_ONCE = 0x10000;
constexpr uint32_t SF_LINE800_SAID = 0x20000;
constexpr uint32_t SF_REMINDER801_DUE = 0x40000;
constexpr uint32_t SF_REMINDERS_ON = 0x100000;
constexpr uint32_t SF_FIGHTER_A = 0x200000;
constexpr uint32_t SF_FIGHTER_B = 0x400000;
constexpr uint32_t SF_FIGHTER_C = 0x800000;
constexpr uint32_t SF_FIGHTER_D = 0x2000000;
constexpr uint32_t SF_CONVERSATION3 = 0x4000000;
constexpr uint32_t SF_CONVERSATION4 = 0x8000000;
constexpr uint32_t SF_CONVERSATION5 = 0x10000000;
constexpr uint32_t SF_CONVERSATION6 = 0x20000000;
constexpr uint32_t SF_GUNNER_DEAD = 0x40000000;

// sg_progressFlags
constexpr uint32_t PF_AT_FIRE1 = 0x1;
constexpr uint32_t PF_AT_FIRE2 = 0x4;
constexpr uint32_t PF_BAIL_OUT = 0x8;
constexpr uint32_t PF_JUMPED = 0x10;
constexpr uint32_t PF_BAIL_BLAST = 0x20;
constexpr uint32_t PF_HINT_REGION10 = 0x80;
constexpr uint32_t PF_HINT_GUN = 0x100;
constexpr uint32_t PF_HINT_EXTINGUISHER = 0x400;
constexpr uint32_t PF_HINT_CANCELLED = 0x1000;
constexpr uint32_t PF_EXTINGUISHER_HELD = 0x2000;
constexpr uint32_t PF_EXTINGUISHING_STARTED = 0x4000;
constexpr uint32_t PF_SEQUENCE_UPDATE = 0x10000;
constexpr uint32_t PF_FIGHTER_A2 = 0x20000;
constexpr uint32_t PF_FIGHTER_B2 = 0x40000;
constexpr uint32_t PF_FIGHTER_C2 = 0x80000;
constexpr uint32_t PF_FIGHTER_D2 = 0x100000;
constexpr uint32_t PF_SHOW_E_AFTER_775 = 0x200000;
constexpr uint32_t PF_LAUNCH_POOL1 = 0x1000000;
constexpr uint32_t PF_LAUNCH_POOL2 = 0x2000000;
constexpr uint32_t PF_FIGHTER_E = 0x4000000;
constexpr uint32_t PF_FIGHTER_F = 0x8000000;
constexpr uint32_t PF_FIGHTER_G = 0x10000000;
constexpr uint32_t PF_FIGHTER_H = 0x20000000;
constexpr uint32_t PF_FIGHTER_I = 0x40000000;
constexpr uint32_t PF_FIGHTER_E2 = 0x80000000;

// sg_effectFlags
constexpr uint32_t EF_FIGHTER_F2 = 0x1;
constexpr uint32_t EF_FIGHTER_G2 = 0x2;
constexpr uint32_t EF_FIGHTER_H2 = 0x4;
constexpr uint32_t EF_FIGHTER_I2 = 0x8;
constexpr uint32_t EF_SHAKE = 0x10;
constexpr uint32_t EF_CONTROL_GIVEN = 0x20;
constexpr uint32_t EF_BOMBER_B_HALF = 0x40;
constexpr uint32_t EF_BOMBER_C_HALF = 0x80;
constexpr uint32_t EF_BOMBER_D_HALF = 0x100;
constexpr uint32_t EF_FLAK_HITS = 0x200;
constexpr uint32_t EF_DAMAGE_LINE = 0x400;
constexpr uint32_t EF_GUN_PHASE = 0x8000;
constexpr uint32_t EF_UNUSED_10000 = 0x10000;  // cleared when the battle begins, never set
constexpr uint32_t EF_HIDE_PANEL_D = 0x20000;
constexpr uint32_t EF_FIRE1_FLARE = 0x40000;
constexpr uint32_t EF_FIRE2_FLARE = 0x80000;
constexpr uint32_t EF_CAMERA_MOVED = 0x100000;
constexpr uint32_t EF_ABANDON_REQUEST = 0x200000;
