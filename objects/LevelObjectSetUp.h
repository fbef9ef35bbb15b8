// The objects' part of reading a level's environment: what the reader learns of a unit it places
// (for the model it is drawn with), the soldiers' set-up that waits for the whole file, the doors'
// model references and the lights that follow a unit's muzzle.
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

// Fills the unit's names from a creation record; false when the record names no statistics.
bool UnitRecordFromHLODef(const _HLODEF* record, UnitCreationRecord* unit);

// After the reading: every soldier of the four players, active or not, whose carried items are
// still due (they are made at the level start, once the player's side is known) prepares the look
// of the uniform he will put on, and every active door with a model reference finds the child of
// its root instance that carries it.
void RunDeferredSetUps();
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
