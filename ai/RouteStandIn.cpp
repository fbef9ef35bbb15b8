/*
 * Finds units in the groups listed in g_routeStandIn and takes them out again, passing over null
 * entries and groups marked free.
 */
#include "ai/RouteStandIn.h"

RouteStandIn g_routeStandIn;

int CCollectiveManager::FindMember(const CHLOUnit* unit, CCollectiveGroup** group)
{
    if (group != nullptr) *group = nullptr;
    for (CCollectiveGroup* g : g_routeStandIn.groups) {
        if (g == nullptr || g->free) continue;
        for (int i = 0; i < kCollectiveMembers; ++i) {
            // Empty slots hold null, so a null unit must not match them.
            if (g->members[i] == unit && unit != nullptr) {
                if (group != nullptr) *group = g;
                return i;
            }
        }
    }
    return kCollectiveMembers;
}

void CCollectiveManager::RemoveMember(const CHLOUnit* unit)
{
    CCollectiveGroup* group = nullptr;
    const int slot = FindMember(unit, &group);
    // On a miss slot is 16, one past the array, so the group is tested before indexing.
    if (group == nullptr) return;
    group->members[slot] = nullptr;
    if (group->memberCount > 0) --group->memberCount;
    group->changed = 1;
    if (group->memberCount == 0) group->free = 1;
}
