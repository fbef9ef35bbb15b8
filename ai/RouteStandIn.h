// Stand-in for the AI subsystem's route markers (CMarkerManager), quad tree (CQuadTree) and
// collective groups (CCollectiveManager) as the units ask them, until the routing and collective
// issues land. No level has markers or groups yet: tests put their own in through
// g_routeStandIn. The quad tree answers from the world itself: walkable where a downward ray
// finds ground, a clear line where a ray at knee height meets nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

class CHLOUnit;

constexpr int kRouteMarkerLinks = 5;
constexpr uint16_t kNoMarkerLink = 0xFFFF;

struct RouteMarker {
    FVEC3 position{};
    struct Link {
        uint16_t neighbour = kNoMarkerLink;
        float length = 0.0f;
        uint8_t flags = 0;  // 0x40: the link passes through a door
    } links[kRouteMarkerLinks];
};

class CMarkerManager {
public:
    static int32_t GetCount();
    // Null for an index outside the table.
    static const RouteMarker* GetMarker(int32_t index);
    // A random marker's index, -1 when there is none.
    static int32_t PickRandom();
    // Clears the bits of the links between the two markers (in both directions when asked).
    static void ClearLinkFlags(int32_t a, int32_t b, uint8_t bits, int bothWays);
};

class CQuadTree {
public:
    // Ground under the point.
    static int IsWalkable(CHLOUnit* unit, const FVEC3& position);
    // Nothing between the two points at knee height.
    static int IsLineClear(CHLOUnit* unit, const FVEC3& from, const FVEC3& to);
    // The flag word of the cell under the position; -1 when there is no cell.
    static int32_t GetCellFlags(const FVEC3& position);
};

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
    std::vector<RouteMarker> markers;
    std::vector<CCollectiveGroup*> groups;
};
extern RouteStandIn g_routeStandIn;
