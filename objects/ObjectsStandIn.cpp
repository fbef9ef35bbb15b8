#include "objects/ObjectsStandIn.h"

#include "Core/ServiceTrace.h"

ObjectsStandInAnswers g_objectsStandIn;

namespace {

void traceObjectsCall(const char* operation) {
    RegisterStandIn("objects");
    ServiceTrace("%s", operation);
}

}  // namespace

void CreateHLOManager(int32_t players, int32_t types, int32_t flag) {
    RegisterStandIn("objects");
    ServiceTrace("CHLOManager::Create %d %d %d", players, types, flag);
}

void DeleteHLOManager() { traceObjectsCall("CHLOManager::Delete"); }
void UpdateHLOs() { traceObjectsCall("CHLOManager::Update"); }
void PurgeHLOs() { traceObjectsCall("CHLOManager::Purge"); }
void HLOLevelStartAll() { traceObjectsCall("CHLOManager::LevelStart"); }
void AssignHLOIdentifiers() { traceObjectsCall("CHLOManager::AssignIdentifiers"); }
void BuildHLOLookup() { traceObjectsCall("CHLOManager::BuildLookup"); }
void InstallHLOTypeHooks() { traceObjectsCall("CHLOManager::SetTypeCallback 4 7"); }
int32_t PlayerUnitId() { return g_objectsStandIn.playerUnitId; }
int32_t PlayerOutOfPlay() { return g_objectsStandIn.playerOutOfPlay; }

void CreateCritterManager() { traceObjectsCall("CCritterManager::Create"); }
void DeleteCritterManager() { traceObjectsCall("CCritterManager::Delete"); }
void InitialiseCritterGroups() { traceObjectsCall("CCritterManager::InitGroups"); }
void UpdateCritterGroups() { traceObjectsCall("CCritterManager::Update"); }
void CreateClimbBoxCache() { traceObjectsCall("CClimbBoxCache::Create"); }
void DeleteClimbBoxCache() { traceObjectsCall("CClimbBoxCache::Delete"); }
void RebuildClimbBoxCache() { traceObjectsCall("CClimbBoxCache::Rebuild"); }
void LoadGibletModels() { traceObjectsCall("LoadGibletModels"); }
void LoadHitEffects() { traceObjectsCall("LoadHitEffects"); }
void FillLinkObjectTable() { traceObjectsCall("FillLinkObjectTable"); }
void ShutDownBoids() { traceObjectsCall("CBoidManager::Shutdown"); }
void LoadStatModels() { traceObjectsCall("LoadStatModels"); }
void FreeStatTables() { traceObjectsCall("FreeStatTables"); }

int RunStatReader(const char* reader, const char*, uint32_t size, int32_t argument) {
    RegisterStandIn("objects");
    ServiceTrace("%s %u %d", reader, size, argument);
    return g_objectsStandIn.failingReader == reader ? 0 : 1;
}
