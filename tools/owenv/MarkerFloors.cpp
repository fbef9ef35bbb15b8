#include "tools/owenv/MarkerFloors.h"

#include <cmath>
#include <cstdio>

#include "ai/nav/RouteMarker.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace markerfloors {

namespace {

// The world's solid surfaces, as the markers' own drop to the ground sees them.
constexpr uint32_t kSurfaceMask = 0x800;
// At most this many casts down one column: a cast that starts inside a solid answers where it
// starts, and the column is then walked down through the solid a little at a time.
constexpr int kMostCasts = 256;
constexpr float kThroughSolid = 4.0f;

}  // namespace

int FloorOfColumn(CEnvironment& environment, float x, float z, float* height)
{
    const FVEC3& lo = environment.GetWorldMin();
    const FVEC3& hi = environment.GetWorldMax();
    // The column's upward-facing surfaces from the sky down. The floor is the lowest one with a
    // standing soldier's room up to the next surface above it: a room's roof has the sky above
    // it, but its floor lies lower with the room's height above.
    std::vector<float> surfaces;
    float top = hi.y;
    for (int n = 0; n < kMostCasts && top > lo.y; ++n) {
        _HITINFO hit;
        if (environment.CastRayAllInstances(FVEC3{x, top, z}, FVEC3{x, lo.y, z}, hit, kSurfaceMask) == 0) break;
        const float y = hit.GetWorldPoint().y;
        if (y >= top - 0.01f) {
            top -= kThroughSolid;
            continue;
        }
        surfaces.push_back(y);
        top = y - 0.5f;
    }
    // From the sky down: the first surface with room above it, or, when another with room lies
    // within a storey under it, that one (the first was the roof over a room). A floor with the
    // land far below it (a deck, an aircraft's cabin) is the floor, not the land.
    int found = 0;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const bool room = i == 0 || surfaces[i - 1] - surfaces[i] >= kHeadroom;
        if (!room) continue;
        if (found != 0 && *height - surfaces[i] > kStorey) break;
        *height = surfaces[i];
        found = 1;
    }
    return found;
}

uint32_t PutMarkersOnFloors(CEnvironment& environment, CMarkerManager& markers)
{
    uint32_t moved = 0;
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        CRouteMarker& m = *markers.GetMarker(i);
        float floor = 0.0f;
        if (FloorOfColumn(environment, m.position.x, m.position.z, &floor) == 0) continue;
        const float y = floor + kAboveFloor;
        if (std::fabs(y - m.position.y) > 0.01f) ++moved;
        m.position.y = y;
    }
    return moved;
}

std::vector<OffFloor> MarkersOffFloors(CEnvironment& environment, const CMarkerManager& markers,
                                       uint32_t* outOfTheWorld)
{
    std::vector<OffFloor> off;
    std::vector<int> floored(markers.GetCount(), 0);
    std::vector<float> floors(markers.GetCount(), 0.0f);
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        const CRouteMarker& m = *markers.GetMarker(i);
        floored[i] = FloorOfColumn(environment, m.position.x, m.position.z, &floors[i]);
    }
    uint32_t apart = 0;
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        const CRouteMarker& m = *markers.GetMarker(i);
        // A marker without links is in no route (the numbers a level's links skip over).
        if ((m.flags & RMF_ISOLATED) != 0) continue;
        if (floored[i] == 0) {
            // Markers over no floor linked only among themselves (the store area's routes a
            // level's script cuts and joins) lead nobody off a floor.
            bool reachesAFloor = false;
            for (const CRouteLink& link : m.links)
                if (link.neighbour < markers.GetCount() && floored[link.neighbour] != 0) reachesAFloor = true;
            if (!reachesAFloor) {
                ++apart;
                continue;
            }
            off.push_back({i, m.position.y, "no floor under it"});
            continue;
        }
        const float above = m.position.y - floors[i];
        if (std::fabs(above - kAboveFloor) <= kStep) continue;
        char why[96];
        std::snprintf(why, sizeof why, "%g above the floor at %g", above, floors[i]);
        off.push_back({i, m.position.y, why});
    }
    if (outOfTheWorld != nullptr) *outOfTheWorld = apart;
    return off;
}

}  // namespace markerfloors
