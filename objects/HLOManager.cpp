#include "objects/HLOManager.h"

#include "Core/MemTrack.h"
#include "objects/HLODef.h"

CHLO* CHLOManager::CreateHLO(const _HLODEF& record)
{
    MEM_OWNER("HLOManager", "CHLOManager::CreateHLO");
    Created created;
    created.identifier = record.identifier;
    created.nameHash = record.nameHash;
    created.modelName = record.modelName;
    created.position = record.position;
    m_created.push_back(created);
    return nullptr;
}

CHLOManager& HLOManagerStandIn()
{
    static CHLOManager manager;
    return manager;
}

CHLO* CreateHLOFromRecord(_HLODEF* record)
{
    return record != nullptr ? HLOManagerStandIn().CreateHLO(*record) : nullptr;
}
