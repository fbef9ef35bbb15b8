#include "ai/RouteStandIn.h"

#include "Core/RandomTables.h"
#include "Core/ServiceTrace.h"
#include "objects/Unit.h"

RouteStandIn g_routeStandIn;

namespace routestandin {
constexpr float kKneeHeight = 40.0f;
}

int32_t CMarkerManager::GetCount() { return static_cast<int32_t>(g_routeStandIn.markers.size()); }

const RouteMarker* CMarkerManager::GetMarker(int32_t index)
{
    return index >= 0 && index < GetCount() ? &g_routeStandIn.markers[static_cast<size_t>(index)] : nullptr;
}

int32_t CMarkerManager::PickRandom()
{
    TraceStandInCall("ai", "CMarkerManager::PickRandom");
    return GetCount() > 0 ? RandIntBelow(GetCount()) : -1;
}

void CMarkerManager::ClearLinkFlags(int32_t a, int32_t b, uint8_t bits, int bothWays)
{
    auto clear = [bits](int32_t from, int32_t to) {
        if (from < 0 || from >= GetCount()) return;
        for (RouteMarker::Link& link : g_routeStandIn.markers[static_cast<size_t>(from)].links) {
            if (link.neighbour == static_cast<uint16_t>(to)) link.flags = static_cast<uint8_t>(link.flags & ~bits);
        }
    };
    clear(a, b);
    if (bothWays != 0) clear(b, a);
}

int CQuadTree::IsWalkable(CHLOUnit* unit, const FVEC3& position)
{
    return unit != nullptr && unit->FindGroundAt(position, nullptr) != nullptr ? 1 : 0;
}

int CQuadTree::IsLineClear(CHLOUnit* unit, const FVEC3& from, const FVEC3& to)
{
    if (unit == nullptr) return 0;
    const FVEC3 a{from.x, from.y + routestandin::kKneeHeight, from.z};
    const FVEC3 b{to.x, to.y + routestandin::kKneeHeight, to.z};
    return unit->IsLineBlocked(a, b) ? 0 : 1;
}

int32_t CQuadTree::GetCellFlags(const FVEC3& /*position*/) { return -1; }

int CCollectiveManager::FindMember(const CHLOUnit* unit, CCollectiveGroup** group)
{
    if (group != nullptr) *group = nullptr;
    for (CCollectiveGroup* g : g_routeStandIn.groups) {
        if (g == nullptr || g->free) continue;
        for (int i = 0; i < kCollectiveMembers; ++i) {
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
    if (group == nullptr) return;
    group->members[slot] = nullptr;
    if (group->memberCount > 0) --group->memberCount;
    group->changed = 1;
    if (group->memberCount == 0) group->free = 1;
}
