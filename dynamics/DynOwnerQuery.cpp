#include "dynamics/DynOwnerQuery.h"

#include "world/EnvInstance.h"

namespace dyn_owner_query {
DynObstacleQuery g_query = nullptr;
}  // namespace dyn_owner_query

void SetDynObstacleQuery(DynObstacleQuery query) { dyn_owner_query::g_query = query; }

int DynOwnerActsAsObstacle(const CEnvInstance* instance) {
    if (instance == nullptr || instance->owner == nullptr || dyn_owner_query::g_query == nullptr) {
        return 1;
    }
    return dyn_owner_query::g_query(instance) != 0 ? 1 : 0;
}
