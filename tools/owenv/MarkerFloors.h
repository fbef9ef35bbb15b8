// Route markers on the floors soldiers walk: the level's built markers stand over the first
// surface a ray from the sky meets, which under a roof is the roof. These put each marker over
// the floor of its column and tell which markers stand off one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CEnvironment;
class CMarkerManager;

namespace markerfloors {

// A marker stands this far above its floor (the game's built markers do too).
constexpr float kAboveFloor = 41.0f;
// A marker counts as on its floor within a step of that height.
constexpr float kStep = 30.0f;
// The room a standing soldier needs above a floor.
constexpr float kHeadroom = 160.0f;
// The most a roof stands over the floor of its room.
constexpr float kStorey = 600.0f;
// A box (a crate) is at most this wide and long.
constexpr float kMostBox = 250.0f;
// A standing soldier's breadth from his middle: a marker beside a box keeps this clear of it.
constexpr float kBodyBreadth = 35.0f;
// A marker over a box is looked for beside it ring by ring, this far apart, at most this far out.
constexpr float kRingStep = 10.0f;
constexpr float kMostBeside = 200.0f;

// The floor of the column at (x, z): of the upward-facing surfaces with a standing soldier's
// headroom up to the next surface above, the first from the sky, or the lowest reached from it
// by steps of at most a storey (a roof's room below it); 0 when the column holds none.
int FloorOfColumn(CEnvironment& environment, float x, float z, float* height);
// When the column's floor is the top of a box (a crate: lower than a man, at most kMostBox
// across), the nearest place beside it where a soldier stands on a floor more than a step and
// less than a man below its top, and that floor's height; 0 for no box, or no such place within
// kMostBeside.
int FloorBesideBox(CEnvironment& environment, float x, float z, float* outX, float* outZ, float* height);
// Moves every marker to kAboveFloor over the floor of its column (markers over no floor stay),
// and a marker over a box beside it onto the floor under the box; answers the number moved.
uint32_t PutMarkersOnFloors(CEnvironment& environment, CMarkerManager& markers);

struct OffFloor {
    uint32_t marker = 0;
    float height = 0.0f;
    std::string why;
};
// The markers of the route graph (isolated ones are in no route) that do not stand within a
// step of kAboveFloor over their column's floor, or that stand on a box with a floor beside it. Markers over no floor whose links lead only to
// others over none (routes kept out of the world for a level's script) are not listed but
// counted in outOfTheWorld.
std::vector<OffFloor> MarkersOffFloors(CEnvironment& environment, const CMarkerManager& markers,
                                       uint32_t* outOfTheWorld);

}  // namespace markerfloors
