// Stand-in for the AI subsystem's collective groups (CCollectiveManager) as the units ask them,
// until the collective issue lands. No level has groups yet: tests put their own in through
// g_routeStandIn.
#pragma once

#include <cstdint>
#include <vector>

class CHLOUnit;

constexpr int kCollectiveMembers = 16;
struct CCollectiveGroup {
    CHLOUnit* members[kCollectiveMembers] = {};
    int32_t memberCount = 0;
    int32_t changed = 0;
    int32_t free = 0;
};

class CCollectiveManager {
public:
    // The unit's slot (0..15) in its group and the group; 16 and null when it is in none.
    static int FindMember(const CHLOUnit* unit, CCollectiveGroup** group);
    // Takes the unit out of its group: slot cleared, count down, group changed; empty: free.
    static void RemoveMember(const CHLOUnit* unit);
};

struct RouteStandIn {
    std::vector<CCollectiveGroup*> groups;
};
extern RouteStandIn g_routeStandIn;
