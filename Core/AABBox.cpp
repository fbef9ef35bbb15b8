/*
 * Keeps a box as two corners plus values worked out from them, and answers point, sphere and
 * segment questions about it. Set derives the planes, centre and half extents together, so
 * changing min or max directly leaves them stale. The point and sphere tests read the corners,
 * while the segment methods walk the planes in face order.
 */
#include "Core/AABBox.h"

#include "Core/OBBox.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTouchMargin = 0.0001f;
constexpr float kNoCrossing = 100000000.0f;

float AtLeastOne(float v) { return v < 1.0f ? 1.0f : v; }

}  // namespace

AABBOX::AABBOX(const FVEC3& minCorner, const FVEC3& maxCorner) { Set(minCorner, maxCorner); }

void AABBOX::Set(const FVEC3& minCorner, const FVEC3& maxCorner)
{
    min = minCorner;
    max = maxCorner;
    planes[0].FromPointNormal(FVEC3{0.0f, 0.0f, 1.0f}, min);
    planes[1].FromPointNormal(FVEC3{0.0f, 0.0f, -1.0f}, max);
    planes[2].FromPointNormal(FVEC3{1.0f, 0.0f, 0.0f}, min);
    planes[3].FromPointNormal(FVEC3{-1.0f, 0.0f, 0.0f}, max);
    planes[4].FromPointNormal(FVEC3{0.0f, 1.0f, 0.0f}, min);
    planes[5].FromPointNormal(FVEC3{0.0f, -1.0f, 0.0f}, max);
    // The centre needs the true half extents, so they are raised to 1.0 afterwards: min.x = 0 and
    // max.x = 1 give centre 0.5 and a stored half extent of 1.0.
    halfExtents = Vec3Scale(Vec3Sub(max, min), 0.5f);
    centre = Vec3Add(min, halfExtents);
    halfExtents = FVEC3{AtLeastOne(halfExtents.x), AtLeastOne(halfExtents.y), AtLeastOne(halfExtents.z)};
}

int AABBOX::ContainsPoint(const FVEC3& point, float margin) const
{
    return point.x >= min.x - margin && point.x <= max.x + margin && point.y >= min.y - margin &&
                   point.y <= max.y + margin && point.z >= min.z - margin && point.z <= max.z + margin
               ? 1
               : 0;
}

int AABBOX::TouchesSphere(const BSPHERE& sphere) const
{
    float grow = sphere.radius + kTouchMargin;
    const FVEC3& c = sphere.centre;
    // min - radius + margin <= centre <= max + radius + margin, as the collision code expects.
    float low = -sphere.radius + kTouchMargin;
    return c.x >= min.x + low && c.x <= max.x + grow && c.y >= min.y + low && c.y <= max.y + grow &&
                   c.z >= min.z + low && c.z <= max.z + grow
               ? 1
               : 0;
}

int AABBOX::ClipSegment(FVEC3& start, FVEC3& end) const
{
    int changed = 0;
    for (const FPLANE& plane : planes) changed |= plane.ClipSegment(start, end);
    return changed;
}

// When no crossing is found, point and face keep the caller's values. On equal distances the lower
// face number stays, since the comparison is strict.
int AABBOX::IntersectSegment(const FVEC3& start, const FVEC3& end, FVEC3& point, int& face) const
{
    float best = kNoCrossing;
    int accepted = 0;
    int found = 0;
    for (int i = 0; i < 6 && accepted < 2; ++i) {
        FVEC3 crossing;
        float t;
        if (!planes[i].IntersectSegment(start, end, crossing, t)) continue;
        // A plane runs on beyond its face, so the crossing must also lie in the box; the margin
        // absorbs rounding.
        if (!ContainsPoint(crossing, kTouchMargin)) continue;
        ++accepted;
        float distance = Vec3Length(Vec3Sub(crossing, start));
        if (distance < best) {
            best = distance;
            point = crossing;
            face = i;
            found = 1;
        }
    }
    return found;
}

void AABBOX::GetEdgeMidpoint(int faceA, int faceB, FVEC3& out) const
{
    // Faces 1 and 3 give the centre moved by +z and +x half extents. Opposite faces cancel out,
    // and a number outside 0 to 5 moves nothing.
    out = centre;
    for (int face : {faceA, faceB}) {
        switch (face) {
        case 0: out.z -= halfExtents.z; break;
        case 1: out.z += halfExtents.z; break;
        case 2: out.x -= halfExtents.x; break;
        case 3: out.x += halfExtents.x; break;
        case 4: out.y -= halfExtents.y; break;
        case 5: out.y += halfExtents.y; break;
        default: break;
        }
    }
}
