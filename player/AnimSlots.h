// The animation-slot table: 491 named slots in a fixed order, each holding the animation a level
// bound to it (or none). Unit, movement-state and action code ask for animations by slot number;
// levels fill the slots by name at set-up and the table is emptied at level shut-down. Slot 491
// means "no animation" and never indexes the table.
#pragma once

#include <cstdint>

class CAnim;

constexpr int32_t kAnimSlotCount = 491;
constexpr int32_t kNoAnimSlot = 491;

struct AnimSlot {
    const char* name;
    CAnim* anim;
};

// The slot's name, or null outside 0..490.
const char* AnimSlotName(int32_t slot);
// The slot whose name equals the text exactly (names are case-sensitive), or -1.
int32_t FindAnimSlot(const char* name);
// The animation bound to the slot; null for an empty slot and for any number outside 0..490.
CAnim* GetSlotAnim(int32_t slot);
// Binds a file to a slot by name: reports "Anim '%s' slot name not defined in code!" and answers 0
// for an unknown name; reports "Attempt to load anim '%s' twice!" and answers 1 (keeping the
// first) for a filled slot; reports "Bad anim: '%s'" and answers 0 when the file cannot be
// registered with the animation manager; 1 when bound.
int32_t BindAnimToSlot(const char* slotName, const char* fileName);
// Empties every slot (the animations stay the animation manager's).
void ClearAnimSlots();
// How many slots hold an animation.
int32_t CountFilledAnimSlots();
