// The soldier's stance animation table: for each posture class (normal, exhausted, sneaking,
// disguised, carrying, dragging), each weapon stance (none, pistol, rifle, sub-machine gun,
// anti-tank) and each of the 45 animation kinds of the stance set, the animation slot to play.
// The table is made once from the slot names: kind k is the pistol-set slot k; a stance swaps the
// weapon word of its name, a posture class its prefix where such a slot exists, falling back to the
// normal posture and then to the pistol slot.
#pragma once

#include <cstdint>

constexpr int32_t kPostureClasses = 6;
constexpr int32_t kWeaponStances = 5;
constexpr int32_t kStanceAnimKinds = 45;

enum PostureClass : int32_t {
    POSTURECLASS_NORMAL = 0,
    POSTURECLASS_EXHAUSTED = 1,
    POSTURECLASS_SNEAKING = 2,
    POSTURECLASS_DISGUISED = 3,
    POSTURECLASS_CARRYING = 4,
    POSTURECLASS_DRAGGING = 5,
};

// The stance of a weapon class (0..15); anything else, a non-weapon or no item, is stance 0.
int32_t WeaponStanceOfClass(int32_t weaponClass);
// The slot of (stance, posture class, kind); 491 (none) for any index outside the table.
int32_t StanceAnimSlot(int32_t stance, int32_t posture, int32_t kind);
