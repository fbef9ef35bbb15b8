#include "objects/ObjectsStandIn.h"

#include "Core/ServiceTrace.h"

ObjectsStandInAnswers g_objectsStandIn;

int32_t PlayerUnitId() { return g_objectsStandIn.playerUnitId; }
int32_t PlayerOutOfPlay() { return g_objectsStandIn.playerOutOfPlay; }

bool PlayerPosition(FVEC3* position) {
    if (g_objectsStandIn.playerUnitId < 0) return false;
    if (position) {
        *position = FVEC3{g_objectsStandIn.playerPosition[0], g_objectsStandIn.playerPosition[1],
                          g_objectsStandIn.playerPosition[2]};
    }
    return true;
}

CEnvInstance* PlayerInstance() { return g_objectsStandIn.playerInstance; }

void CreateCritterManager() { TraceStandInCall("objects", "CCritterManager::Create"); }
void DeleteCritterManager() { TraceStandInCall("objects", "CCritterManager::Delete"); }
void InitialiseCritterGroups() { TraceStandInCall("objects", "CCritterManager::InitGroups"); }
void UpdateCritterGroups() { TraceStandInCall("objects", "CCritterManager::Update"); }
void FillLinkObjectTable() { TraceStandInCall("objects", "FillLinkObjectTable"); }
bool UnitRecordFromHLODef(const _HLODEF*, UnitCreationRecord*) { return false; }
void RunDeferredSetUps() { TraceStandInCall("objects", "CHLOGrunt::DeferredSetUp"); }
void BindHLOModelReferences() { TraceStandInCall("objects", "CHLOManager::BindModelReferences"); }
bool FindMuzzleLightWeapon(CEnvInstance*, MuzzleLightWeapon*) {
    TraceStandInCall("objects", "FindMuzzleLightWeapon");
    return false;
}
void KeepMuzzleLight(CHLOInventoryItem*, int slot) { TraceStandInCall("objects", "KeepMuzzleLight %d", slot); }
LinkObjectTable g_linkObjects;
HeldObjectEntry g_heldObjects[kHeldObjectCount];

uint32_t HLOFlags(const CHLO* object) {
    for (const auto& [hlo, flags] : g_objectsStandIn.objectFlags) {
        if (hlo == object) return flags;
    }
    return 0;
}

void ShutDownBoids() { TraceStandInCall("objects", "CBoidManager::Shutdown"); }
bool LocalPlayerUnit(int32_t player, LocalPlayerUnitState* out) {
    const auto& units = g_objectsStandIn.localPlayerUnits;
    if (player < 0 || static_cast<size_t>(player) >= units.size() || units[static_cast<size_t>(player)].unit == nullptr)
        return false;
    if (out) *out = units[static_cast<size_t>(player)];
    return true;
}
