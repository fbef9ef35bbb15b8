// Stand-in for the objects subsystem's operations that the shell's flows call (the player's
// object), until those parts exist. Each call is written to the service trace; answers are the neutral ones ("nothing there") unless a test sets g_objectsStandIn.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Core/Vector.h"

class CEnvInstance;
class CHLO;

// What the environment reader knows of a unit it places: its statistics record by name and
// type, its uniform and its item slots.
constexpr int kUnitItemSlots = 25;
constexpr int kUnitNameSize = 32;
struct UnitCreationRecord {
    char statName[kUnitNameSize] = {};
    int32_t statType = 0;
    char uniform[kUnitNameSize] = {};
    char items[kUnitItemSlots][kUnitNameSize] = {};
};

// A local player's unit as the in-game frame reads it: the unit, its active state (1 alive), its
// side, its head joint (joint 21) in world space and its instance (hidden from its own eyes).
struct LocalPlayerUnitState {
    const CHLO* unit = nullptr;
    int32_t active = 0;
    int32_t side = 0;
    FVEC3 head;
    CEnvInstance* instance = nullptr;
};

struct ObjectsStandInAnswers {
    int32_t playerUnitId = -1;    // the player's object; -1 when there is none
    int32_t playerOutOfPlay = 0;  // the player's out-of-play flag
    float playerPosition[3] = {};  // where the player's object stands (when there is one)
    CEnvInstance* playerInstance = nullptr;  // the player object's instance
    // The local players' units in player order (see LocalPlayerUnit).
    std::vector<LocalPlayerUnitState> localPlayerUnits;
};
extern ObjectsStandInAnswers g_objectsStandIn;

int32_t PlayerUnitId();
int32_t PlayerOutOfPlay();
// The player's object's position; false when there is no player object.
bool PlayerPosition(FVEC3* position);
// The player object's instance; null when there is none.
CEnvInstance* PlayerInstance();

// The level's environment load. A unit the ".env" reader places is named by its creation record
// for the model callback (false: no unit the objects subsystem knows).
struct _HLODEF;
bool UnitRecordFromHLODef(const _HLODEF* record, UnitCreationRecord* unit);
// After the reading: the soldiers of the four players run their deferred set-up, and the objects
// of type 7 find their model's child instances.
void RunDeferredSetUps();
void BindHLOModelReferences();
// A light attached to a unit's instance that lights the muzzle of the weapon the unit holds: the
// weapon, the shared muzzle direction and the weapon's fire position (null when not usable).
class CHLOInventory;
struct _MATRIX;
struct MuzzleLightWeapon {
    CHLOInventory* weapon = nullptr;
    FVEC3 direction;
    const _MATRIX* fireMatrix = nullptr;
};
// False: no living unit with statistics holds a weapon whose statistics enable a muzzle light.
bool FindMuzzleLightWeapon(CEnvInstance* instance, MuzzleLightWeapon* out);
// The weapon keeps the light slot; the unit's model is detached from the light's instance.
void KeepMuzzleLight(CHLOInventory* weapon, int slot);


// The unit of local player i; false when the player controls none.
bool LocalPlayerUnit(int32_t player, LocalPlayerUnitState* out);
