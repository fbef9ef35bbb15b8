#include "tools/owenv/MarkerFloors.h"

#include <cmath>
#include <cstdio>

#include "ai/nav/RouteMarker.h"
#include "world/EnvInstance.h"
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

namespace {

// An upward-facing surface of a column and the instance it belongs to.
struct Surface {
    float height = 0.0f;
    const CEnvInstance* instance = nullptr;
};

// The column's upward-facing surfaces from the sky down.
std::vector<Surface> SurfacesOfColumn(CEnvironment& environment, float x, float z)
{
    const FVEC3& lo = environment.GetWorldMin();
    const FVEC3& hi = environment.GetWorldMax();
    std::vector<Surface> surfaces;
    float top = hi.y;
    for (int n = 0; n < kMostCasts && top > lo.y; ++n) {
        _HITINFO hit;
        if (environment.CastRayAllInstances(FVEC3{x, top, z}, FVEC3{x, lo.y, z}, hit, kSurfaceMask) == 0) break;
        const float y = hit.GetWorldPoint().y;
        if (y >= top - 0.01f) {
            top -= kThroughSolid;
            continue;
        }
        surfaces.push_back({y, hit.instance});
        top = y - 0.5f;
    }
    return surfaces;
}

// Of the column's surfaces, the index of its floor, or -1 for none. A room's roof has the sky
// above it, but its floor lies lower with the room's height above: from the sky down, the first
// surface with room above it, or, when another with room lies within a storey under it, that
// one. A floor with the land far below it (a deck, an aircraft's cabin) is the floor, not the land.
int FloorIndex(const std::vector<Surface>& surfaces)
{
    int found = -1;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const bool room = i == 0 || surfaces[i - 1].height - surfaces[i].height >= kHeadroom;
        if (!room) continue;
        if (found >= 0 && surfaces[found].height - surfaces[i].height > kStorey) break;
        found = static_cast<int>(i);
    }
    return found;
}

// A box: a thing of the world smaller than a man is high and a few strides across (a crate),
// whose top nobody walks.
bool IsABox(const CEnvInstance* instance)
{
    if (instance == nullptr) return false;
    FVEC3 lo, hi;
    instance->GetWorldBox(lo, hi);
    return hi.y - lo.y < kHeadroom && hi.x - lo.x <= kMostBox && hi.z - lo.z <= kMostBox;
}

// The column read for its floor: that floor, and whether it is the top of a box.
struct Column {
    int found = 0;
    float floor = 0.0f;
    int onABox = 0;
};

Column ReadColumn(CEnvironment& environment, float x, float z)
{
    const std::vector<Surface> surfaces = SurfacesOfColumn(environment, x, z);
    const int i = FloorIndex(surfaces);
    Column column;
    if (i < 0) return column;
    column.found = 1;
    column.floor = surfaces[i].height;
    column.onABox = IsABox(surfaces[i].instance) ? 1 : 0;
    return column;
}

// A standing soldier fits at (x, z) on a floor between low and high: his column and those a
// body's breadth round it are all that floor, within a step, and no box's top.
bool StandsOnFloor(CEnvironment& environment, float x, float z, float low, float high, float* height)
{
    constexpr float kAround[][2] = {{0, 0},     {1, 0},      {-1, 0},    {0, 1},       {0, -1},
                                    {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
    float middle = 0.0f;
    for (const auto& d : kAround) {
        const Column c = ReadColumn(environment, x + d[0] * kBodyBreadth, z + d[1] * kBodyBreadth);
        if (c.found == 0 || c.onABox != 0) return false;
        if (&d == &kAround[0]) {
            if (c.floor < low || c.floor > high) return false;
            middle = c.floor;
            continue;
        }
        if (std::fabs(c.floor - middle) > kStep) return false;
        // No wall between: the floor beyond a room's wall is not this room's.
        const float y = middle + kAboveFloor;
        _HITINFO hit;
        if (environment.CastRayAllInstances(FVEC3{x, y, z}, FVEC3{x + d[0] * kBodyBreadth, y, z + d[1] * kBodyBreadth}, hit,
                                            kSurfaceMask) != 0)
            return false;
    }
    *height = middle;
    return true;
}

}  // namespace

int FloorOfColumn(CEnvironment& environment, float x, float z, float* height)
{
    const Column column = ReadColumn(environment, x, z);
    if (column.found != 0) *height = column.floor;
    return column.found;
}

int FloorBesideBox(CEnvironment& environment, float x, float z, float* outX, float* outZ, float* height)
{
    const Column column = ReadColumn(environment, x, z);
    if (column.found == 0 || column.onABox == 0) return 0;
    // The nearest place on a floor the box stands over (higher than a step below its top, lower
    // than a man), ring by ring, each ring from the east round.
    const float low = column.floor - kHeadroom;
    const float high = column.floor - kStep;
    constexpr int kDirections = 16;
    for (float r = kRingStep; r <= kMostBeside; r += kRingStep) {
        for (int k = 0; k < kDirections; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / kDirections;
            const float px = std::round(x + r * std::cos(a));
            const float pz = std::round(z + r * std::sin(a));
            if (!StandsOnFloor(environment, px, pz, low, high, height)) continue;
            // Beside the box, not beyond a wall: the line over the box's top to the place is clear.
            const float over = column.floor + kAboveFloor;
            _HITINFO hit;
            if (environment.CastRayAllInstances(FVEC3{x, over, z}, FVEC3{px, over, pz}, hit, kSurfaceMask) != 0) continue;
            *outX = px;
            *outZ = pz;
            return 1;
        }
    }
    return 0;
}

uint32_t PutMarkersOnFloors(CEnvironment& environment, CMarkerManager& markers)
{
    uint32_t moved = 0;
    for (uint32_t i = 0; i < markers.GetCount(); ++i) {
        CRouteMarker& m = *markers.GetMarker(i);
        float floor = 0.0f;
        if (FloorOfColumn(environment, m.position.x, m.position.z, &floor) == 0) continue;
        // A marker over a crate goes down beside it: nobody walks on a box's top.
        float x = m.position.x, z = m.position.z;
        FloorBesideBox(environment, m.position.x, m.position.z, &x, &z, &floor);
        const float y = floor + kAboveFloor;
        if (std::fabs(y - m.position.y) > 0.01f || x != m.position.x || z != m.position.z) ++moved;
        m.position = FVEC3{x, y, z};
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
        char why[96];
        if (std::fabs(above - kAboveFloor) <= kStep) {
            float x = 0.0f, z = 0.0f, under = 0.0f;
            if (FloorBesideBox(environment, m.position.x, m.position.z, &x, &z, &under) == 0) continue;
            std::snprintf(why, sizeof why, "on a box's top, the floor at %g beside it at %g %g", under, x, z);
            off.push_back({i, m.position.y, why});
            continue;
        }
        std::snprintf(why, sizeof why, "%g above the floor at %g", above, floors[i]);
        off.push_back({i, m.position.y, why});
    }
    if (outOfTheWorld != nullptr) *outOfTheWorld = apart;
    return off;
}

}  // namespace markerfloors
