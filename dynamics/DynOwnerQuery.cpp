/*
 * Forwards questions about an instance's owner to two installed functions and supplies the answer
 * when there is no owner or no function. The defaults differ, obstacle yes and skipping the crash
 * test no, so a contact keeps its full effect until an answer is installed. Both questions share
 * one reported flag, so whichever meets an owner first uses up the single message.
 */
#include "dynamics/DynOwnerQuery.h"

#include "Core/DebugMessage.h"
#include "world/EnvInstance.h"

namespace dyn_owner_query {
DynObstacleQuery g_query = nullptr;
bool g_reported = false;
DynBikeContactQuery g_bikeQuery = nullptr;
}  // namespace dyn_owner_query

void SetDynObstacleQuery(DynObstacleQuery query) { dyn_owner_query::g_query = query; }

int DynOwnerActsAsObstacle(const CEnvInstance* instance) {
    if (instance == nullptr || instance->owner == nullptr) return 1;
    if (dyn_owner_query::g_query == nullptr) {
        if (!dyn_owner_query::g_reported) {
            DebugMessage("physics: an instance's owner was met before the objects answer owner questions; "
                         "it is taken as an obstacle");
            dyn_owner_query::g_reported = true;
        }
        return 1;
    }
    // The installed function may return any nonzero value for yes; callers get exactly 0 or 1.
    return dyn_owner_query::g_query(instance) != 0 ? 1 : 0;
}

void SetDynBikeContactQuery(DynBikeContactQuery query) { dyn_owner_query::g_bikeQuery = query; }

int DynOwnerSkipsBikeCrash(const CEnvInstance* instance) {
    if (instance == nullptr || instance->owner == nullptr) return 0;
    if (dyn_owner_query::g_bikeQuery == nullptr) {
        if (!dyn_owner_query::g_reported) {
            DebugMessage("physics: an instance's owner was met before the objects answer owner questions; "
                         "it is taken as an obstacle");
            dyn_owner_query::g_reported = true;
        }
        return 0;
    }
    return dyn_owner_query::g_bikeQuery(instance) != 0 ? 1 : 0;
}
