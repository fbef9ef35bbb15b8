// The ray query of the route following: a segment of a given length along a direction, cast
// through the zones, with the hit's object-space points turned into world points.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
struct _HITINFO;

// The query flags of the cast: zoned, no glass.
constexpr uint32_t kCastRayAlongFlags = 2050;

// Turns the points the result's flags mark valid into world space in place, as below; nothing
// without a hit instance.
void hitPointsToWorld(_HITINFO& result);

// Casts from start to start + direction x length through the environment's zones from the start
// instance (null: the view zone). On a hit, every point the result's flags mark valid (entry
// point 0x04, box corner 0x40, hit point 0x02, corner copy 0x20) is turned into world space in
// place through the hit instance (and node); the hit point's world form is also cached as the
// world point, so GetWorldPoint does not turn it a second time. Returns the cast's result: 1 for
// a hit, 0 for none or when no environment exists.
int castRayAlong(const FVEC3& start, const FVEC3& direction, _HITINFO& result, CEnvInstance* startInstance,
                 float length);
