/*
 * Tests spheres against each other and against segments, merges two into one and picks random
 * points. Overlap and segment tests compare squared lengths, which avoids square roots.
 */
#include "Core/BSphere.h"

#include "Core/RandomTables.h"

#include <cmath>

namespace {

constexpr float kMargin = 0.0001f;

}  // namespace

int spheresOverlap(const BSPHERE& a, const BSPHERE& b)
{
    float reach = a.radius + b.radius;
    // The margin makes touching spheres count: radii 1 and 2 with centres 3 apart compare 9.0001
    // with 9.
    return reach * reach + kMargin >= Vec3LengthSq(Vec3Sub(a.centre, b.centre)) ? 1 : 0;
}

void BSPHERE::Merge(const BSPHERE& other)
{
    FVEC3 offset = Vec3Sub(other.centre, centre);
    float distance = Vec3Length(offset);
    // The far-point construction below assumes neither sphere holds the other; when one does
    // (coincident centres included) it would shrink the result, so the larger sphere stands.
    if (distance + other.radius <= radius) return;
    if (distance + radius <= other.radius) {
        *this = other;
        return;
    }
    // The distance cannot be 0 here, as one of the tests above would have returned. Radius 1 at x
    // = 0 and radius 2 at x = 5 span -1 to 7, giving centre 3 and radius 4.
    FVEC3 u = Vec3Scale(offset, 1.0f / distance);
    FVEC3 nearEnd = Vec3Sub(centre, Vec3Scale(u, radius));
    FVEC3 farEnd = Vec3Add(other.centre, Vec3Scale(u, other.radius));
    centre = Vec3Scale(Vec3Add(nearEnd, farEnd), 0.5f);
    radius = Vec3Length(Vec3Sub(farEnd, nearEnd)) * 0.5f;
}

void BSPHERE::RandomPoint(FVEC3& out) const
{
    FVEC3 direction;
    Vec3Random(direction);
    direction = Vec3Normalize(direction);
    float reach = radius * RandFloat(1.0f);
    out = Vec3Add(centre, Vec3Scale(direction, reach));
}

int BSPHERE::TouchesSegment(const FVEC3& start, const FVEC3& end) const
{
    float radiusSq = radius * radius;
    if (Vec3LengthSq(Vec3Sub(start, centre)) <= radiusSq) return 1;
    if (Vec3LengthSq(Vec3Sub(end, centre)) <= radiusSq) return 1;
    FVEC3 segment = Vec3Sub(end, start);
    float lengthSq = Vec3LengthSq(segment);
    // Both ends were outside, so a segment without length misses; going on would divide by zero.
    if (lengthSq == 0.0f) return 0;
    float t = Vec3Dot(Vec3Sub(centre, start), segment) / lengthSq;
    // Clamping keeps the closest point on the segment rather than on the endless line through it.
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    FVEC3 closest = Vec3Add(start, Vec3Scale(segment, t));
    // The strict test means a segment that just grazes the surface between its ends does not
    // count.
    return Vec3LengthSq(Vec3Sub(closest, centre)) < radiusSq ? 1 : 0;
}
