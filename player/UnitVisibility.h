// Whether the player could see a place or a unit: from the active camera of viewport 0 (within a
// cone of twice the camera's field of view, then a clear ray) or from local player 0's unit.
// Without a camera or a player unit nothing counts as seen.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CHLOUnit;

// 1 when local player 0's unit has a clear line from its joint 20 to the point.
int canUnitSeePoint(const FVEC3& point);
// The same from the given unit's joint 20; 0 without a unit.
int canUnitSeePoint(const CHLOUnit* unit, const FVEC3& point);
// 1 when the point lies in the active camera's doubled view cone with a clear ray to it.
int isPointVisibleFromCamera(const FVEC3& point);
// The camera test on the unit's joint 20 (its position when it has no joints).
int isUnitVisibleFromCamera(const CHLOUnit* unit);
// The two tests on the point 150 above a waypoint; 0 for a waypoint that does not exist.
int isWaypointVisibleFromCamera(int32_t waypoint);
int canUnitSeeWaypoint(int32_t waypoint, const CHLOUnit* unit);

// Every ray the tests above have cast, so that a caller can budget them (the spawn system casts at
// most three per update).
extern int32_t g_visibilityRays;
