// The idle-animation tables every module registers through AnimLoadTable: the same fifteen slots
// in every level, with the files of one of three variants, ended by an empty slot name.
#include "levels/frame/LevelFrame.h"

namespace {

// Expands to a whole braced initialiser, so each table below is a full array of its own: ten fixed
// rows, five rows whose file comes from the arguments, then the end row. The tables are handed out
// without a length, so a new slot has to go above the empty pair.
#define IDLE_SLOTS(FILE11, FILE12, FILE13, FILE14, FILE15)                                     \
    {                                                                                          \
        {"IDLE_SCRATCH_BUM", "Idle_Scratch_Bum.prs"},                                          \
        {"IDLE_DRAG_ON_CIGARETTE", "Idle_Drag_On_Cigarette.prs"},                              \
        {"IDLE_WIPE_BROW", "Idle_Wipe_Brow.prs"},                                              \
        {"IDLE_SNEEZE", "Idle_Sneeze.prs"},                                                    \
        {"BARTER00", "barter00.prs"},                                                          \
        {"BARTER03", "barter03.prs"},                                                          \
        {"BARTER06", "barter06.prs"},                                                          \
        {"BARTER08", "barter08.prs"},                                                          \
        {"BARTER09", "barter09.prs"},                                                          \
        {"BARTER10", "barter10.prs"},                                                          \
        {"IDLE_LEAN_AND_LOOK_STANDING", FILE11},                                               \
        {"IDLE_STANDING_RUB_NOSE", FILE12},                                                    \
        {"IDLE_LOOK_ABOUT_STANDING", FILE13},                                                  \
        {"RIFLE_IDLE_GUARD_SCRATCH", FILE14},                                                  \
        {"RIFLE_IDLE_GUARD_SMOKING", FILE15},                                                  \
        {"", ""},                                                                              \
    }

// Guard_Scratch.prs is passed twice, so RIFLE_IDLE_GUARD_SMOKING gets the same file as
// RIFLE_IDLE_GUARD_SCRATCH.
const AnimTableEntry idleStandard[] = IDLE_SLOTS("Lean_and_Look_Standing.prs", "Standing_Rub_Nose.prs",
                                                 "LookAbout_Standing.prs", "Guard_Scratch.prs", "Guard_Scratch.prs");
// Differs from idleStandard in FILE11 alone: IDLE_LEAN_AND_LOOK_STANDING shares
// LookAbout_Standing.prs with IDLE_LOOK_ABOUT_STANDING.
const AnimTableEntry idleLookAbout[] = IDLE_SLOTS("LookAbout_Standing.prs", "Standing_Rub_Nose.prs",
                                                  "LookAbout_Standing.prs", "Guard_Scratch.prs", "Guard_Scratch.prs");
// The last five slots keep their names but all map to barter00.prs, the file BARTER00 already has,
// so the fifteen slots use ten different files.
const AnimTableEntry idleBarter[] = IDLE_SLOTS("barter00.prs", "barter00.prs", "barter00.prs", "barter00.prs",
                                               "barter00.prs");

#undef IDLE_SLOTS

}  // namespace

// Hands out a pointer to the first row of a constant table with static storage: it stays valid for
// as long as the module is loaded and must not be freed.
const AnimTableEntry* IdleAnimTable(IdleTableVariant variant) {
    switch (variant) {
    case IDLE_LOOKABOUT: return idleLookAbout;
    case IDLE_BARTER: return idleBarter;
    // Any value without a case of its own ends up here too, so the result is never null.
    default: return idleStandard;
    }
}
