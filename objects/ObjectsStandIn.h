// Stand-in for the objects subsystem's operations that the shell's flows call (the HLO manager,
// critters, the climb-box cache, giblets, hit effects, the
// link-object table, boids), until that subsystem exists. Each call is written to the service
// trace; answers are the neutral ones ("nothing there") unless a test sets g_objectsStandIn.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Core/Vector.h"

class CAnimInstance;
class CEnvInstance;
class CHLO;
struct AnimEvent;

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
    // The objects' flag words and own names (an object not listed has flags 0 and no name).
    std::vector<std::pair<const CHLO*, uint32_t>> objectFlags;
    std::vector<std::pair<const CHLO*, std::string>> objectNames;
    // The local players' units in player order (see LocalPlayerUnit) and the units' sides.
    std::vector<LocalPlayerUnitState> localPlayerUnits;
    std::vector<std::pair<const CHLO*, int32_t>> unitSides;
};
extern ObjectsStandInAnswers g_objectsStandIn;

void CreateHLOManager(int32_t players, int32_t types, int32_t flag);
void DeleteHLOManager();
void UpdateHLOs();
void PurgeHLOs();
void HLOLevelStartAll();
void AssignHLOIdentifiers();
void BuildHLOLookup();
void InstallHLOTypeHooks();
int32_t PlayerUnitId();
int32_t PlayerOutOfPlay();
// The player's object's position; false when there is no player object.
bool PlayerPosition(FVEC3* position);
// The player object's instance; null when there is none.
CEnvInstance* PlayerInstance();

void CreateCritterManager();
void DeleteCritterManager();
void InitialiseCritterGroups();
void UpdateCritterGroups();
void CreateClimbBoxCache();
void DeleteClimbBoxCache();
void RebuildClimbBoxCache();
void LoadGibletModels();
void LoadHitEffects();
void FillLinkObjectTable();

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
class CHLOInventoryItem;
struct _MATRIX;
struct MuzzleLightWeapon {
    CHLOInventoryItem* weapon = nullptr;
    FVEC3 direction;
    const _MATRIX* fireMatrix = nullptr;
};
// False: no living unit with statistics holds a weapon whose statistics enable a muzzle light.
bool FindMuzzleLightWeapon(CEnvInstance* instance, MuzzleLightWeapon* out);
// The weapon keeps the light slot; the unit's model is detached from the light's instance.
void KeepMuzzleLight(CHLOInventoryItem* weapon, int slot);

// The objects that stand in route links (doors and the like): which two route markers each one
// joins. Filled by the objects subsystem at the level start.
struct LinkObjectEntry {
    int32_t markerA = 0;
    int32_t markerB = 0;
    CHLO* object = nullptr;
};
constexpr int kLinkObjectCount = 128;
struct LinkObjectTable {
    LinkObjectEntry entries[kLinkObjectCount];
    int32_t count = 0;
};
extern LinkObjectTable g_linkObjects;
// The objects being held (carried or operated), three words each, the object first.
struct HeldObjectEntry {
    CHLO* object = nullptr;
    int32_t words[2] = {};
};
constexpr int kHeldObjectCount = 32;
extern HeldObjectEntry g_heldObjects[kHeldObjectCount];
// An object's flag word (0x20: it blocks the route link it stands in).
constexpr uint32_t kHLOFlagBlocksLink = 0x20;
uint32_t HLOFlags(const CHLO* object);
// The object's own name for reports; null when it gives none.
const char* HLOName(const CHLO* object);
void ShutDownBoids();

// The game's animation event handler, installed by the level start in every loaded animation:
// hands the event to the animated instance's owning object (its event operation) when the
// instance has an owner.
void AnimEventToOwner(AnimEvent* event, CAnimInstance* instance);
// The unit of local player i; false when the player controls none.
bool LocalPlayerUnit(int32_t player, LocalPlayerUnitState* out);
// The unit's side byte; -1 for a unit the objects do not know.
int32_t HLOSide(const CHLO* unit);
