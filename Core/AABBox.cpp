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
    halfExtents = Vec3Scale(Vec3Sub(max, min), 0.5f);
    centre = Vec3Add(min, halfExtents);
    halfExtents = FVEC3{AtLeastOne(halfExtents.x), AtLeastOne(halfExtents.y), AtLeastOne(halfExtents.z)};
}

void AABBOX::FromOBBOX(const OBBOX& box)
{
    FVEC3 ax = Vec3Scale(box.xAxis, box.halfExtents.x);
    FVEC3 ay = Vec3Scale(box.yAxis, box.halfExtents.y);
    FVEC3 az = Vec3Scale(box.zAxis, box.halfExtents.z);
    FVEC3 lo = box.centre, hi = box.centre;
    for (int corner = 0; corner < 8; ++corner) {
        FVEC3 p = box.centre;
        p = (corner & 1) ? Vec3Add(p, ax) : Vec3Sub(p, ax);
        p = (corner & 2) ? Vec3Add(p, ay) : Vec3Sub(p, ay);
        p = (corner & 4) ? Vec3Add(p, az) : Vec3Sub(p, az);
        if (corner == 0) lo = hi = p;
        lo = FVEC3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = FVEC3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    Set(lo, hi);
}

void AABBOX::Union(const AABBOX& other)
{
    FVEC3 lo{std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z)};
    FVEC3 hi{std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z)};
    // Rebuilding everything, not just the planes, keeps the centre and half extents true to
    // the grown box.
    Set(lo, hi);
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

int AABBOX::IntersectSegment(const FVEC3& start, const FVEC3& end, FVEC3& point, int& face) const
{
    float best = kNoCrossing;
    int accepted = 0;
    int found = 0;
    for (int i = 0; i < 6 && accepted < 2; ++i) {
        FVEC3 crossing;
        float t;
        if (!planes[i].IntersectSegment(start, end, crossing, t)) continue;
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

int FaceAfterQuarterTurn(int axis, int direction, int face)
{
    static const int kTurns[3][2][6] = {
        {{4, 5, 2, 3, 1, 0}, {5, 4, 2, 3, 0, 1}},
        {{2, 3, 1, 0, 4, 5}, {3, 2, 0, 1, 4, 5}},
        {{0, 1, 5, 4, 2, 3}, {0, 1, 4, 5, 3, 2}},
    };
    if (axis < 0 || axis > 2 || face < 0 || face > 5) return 6;
    return kTurns[axis][direction ? 1 : 0][face];
}
