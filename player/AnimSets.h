// The animation sets: fixed groups of animation slots, each slot with a fixed file, that a level
// binds with one script row (rows 7 to 35) instead of slot by slot. A slot binds the file named
// after it ("STANDING_WALK_WITH_PISTOL" -> "Standing_Walk_With_Pistol.prs") unless the game's
// animation set shares a file between slots or names it otherwise (the knocked-down and death
// slots, the pistol turns that reuse rifle files, the sheep on the goat files, ...).
#pragma once

#include <cstdint>

struct AnimSetBinding {
    const char* slotName;
    const char* fileName;
};

struct AnimSet {
    int32_t row;              // the script row that binds the set
    const char* name;         // the row's name, "AnimLoadStandardSet" ...
    const AnimSetBinding* bindings;
    int32_t count;
};

constexpr int32_t kFirstAnimSetRow = 7;
constexpr int32_t kLastAnimSetRow = 35;

// The set that the script row binds; null for a row outside 7..35.
const AnimSet* AnimSetOfRow(int32_t row);
// The first set (in row order) that binds the slot, with the file it binds; null when no set
// binds it. The standard set's own slots are its; the sets it runs afterwards have theirs.
const AnimSet* AnimSetOfSlot(int32_t slot, const char** fileName);
// Binds every slot of the set in order, as script row 0 binds one slot but without the loading
// bar or the kept-animations check (the rows make that). The number of bindings that answered 1
// (a slot already filled answers 1 and keeps its animation); null binds nothing.
int32_t BindAnimSet(const AnimSet* set);
