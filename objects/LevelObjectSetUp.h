// The objects' part of reading a level's environment: the record of a unit the model callback
// names a model for, the doors' model references and the lights that follow a unit's muzzle.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
class CHLOInventory;
struct _HLODEF;
struct _MATRIX;

// What the environment reader knows of a unit it places: its statistics record by name and
// type, its face (none from a ".env" record) and its item slots.
constexpr int kUnitItemSlots = 25;
constexpr int kUnitNameSize = 32;
struct UnitCreationRecord {
    char statName[kUnitNameSize] = {};
    int32_t statType = 0;
    char uniform[kUnitNameSize] = {};
    char items[kUnitItemSlots][kUnitNameSize] = {};
};

// After the reading: every active door with a model reference finds the child of its root
// instance that carries it. (The soldiers' set-up that waits for the whole level, their carried
// items, runs at the level start, once the player's side is known.)
void BindHLOModelReferences();

// A light attached to a unit's instance that lights the muzzle of the weapon the unit holds: the
// weapon, the shared muzzle direction and the weapon's fire position (null when not usable).
struct MuzzleLightWeapon {
    CHLOInventory* weapon = nullptr;
    FVEC3 direction;
    const _MATRIX* fireMatrix = nullptr;
};
// False: no living unit with statistics holds a weapon whose statistics give it a muzzle flash.
bool FindMuzzleLightWeapon(CEnvInstance* instance, MuzzleLightWeapon* out);
// The weapon keeps the light slot its muzzle lights (-1 none).
void KeepMuzzleLight(CHLOInventory* weapon, int slot);
