#include "objects/ObjectsStandIn.h"

#include "Core/ServiceTrace.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimPRS.h"

ObjectsStandInAnswers g_objectsStandIn;

void CreateHLOManager(int32_t players, int32_t types, int32_t flag) {
    TraceStandInCall("objects", "CHLOManager::Create %d %d %d", players, types, flag);
}

void DeleteHLOManager() { TraceStandInCall("objects", "CHLOManager::Delete"); }
void UpdateHLOs() { TraceStandInCall("objects", "CHLOManager::Update"); }
void PurgeHLOs() { TraceStandInCall("objects", "CHLOManager::Purge"); }
void HLOLevelStartAll() { TraceStandInCall("objects", "CHLOManager::LevelStart"); }
void AssignHLOIdentifiers() { TraceStandInCall("objects", "CHLOManager::AssignIdentifiers"); }
void BuildHLOLookup() { TraceStandInCall("objects", "CHLOManager::BuildLookup"); }
void InstallHLOTypeHooks() { TraceStandInCall("objects", "CHLOManager::SetTypeCallback 4 7"); }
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
void CreateClimbBoxCache() { TraceStandInCall("objects", "CClimbBoxCache::Create"); }
void DeleteClimbBoxCache() { TraceStandInCall("objects", "CClimbBoxCache::Delete"); }
void RebuildClimbBoxCache() { TraceStandInCall("objects", "CClimbBoxCache::Rebuild"); }
void LoadGibletModels() { TraceStandInCall("objects", "LoadGibletModels"); }
void LoadHitEffects() { TraceStandInCall("objects", "LoadHitEffects"); }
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

const char* HLOName(const CHLO* object) {
    for (const auto& [hlo, name] : g_objectsStandIn.objectNames) {
        if (hlo == object) return name.c_str();
    }
    return nullptr;
}

void ShutDownBoids() { TraceStandInCall("objects", "CBoidManager::Shutdown"); }
void AnimEventToOwner(AnimEvent* event, CAnimInstance* instance) {
    TraceStandInCall("objects", "AnimEventToOwner %d %.3f owner %d", event != nullptr ? event->type : -1,
                     event != nullptr ? static_cast<double>(event->time) : 0.0,
                     instance != nullptr && instance->ownerWord != 0 ? 1 : 0);
}

bool LocalPlayerUnit(int32_t player, LocalPlayerUnitState* out) {
    const auto& units = g_objectsStandIn.localPlayerUnits;
    if (player < 0 || static_cast<size_t>(player) >= units.size() || units[static_cast<size_t>(player)].unit == nullptr)
        return false;
    if (out) *out = units[static_cast<size_t>(player)];
    return true;
}

int32_t HLOSide(const CHLO* unit) {
    for (const auto& [hlo, side] : g_objectsStandIn.unitSides) {
        if (hlo == unit) return side;
    }
    return -1;
}
