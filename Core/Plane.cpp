/*
 * Builds planes and finds where rays and segments meet them. Each crossing test divides the
 * start's signed distance by the change of distance along the direction, giving t as a multiple of
 * that direction, whatever its length. Parallel input is turned away before the division, and the
 * outputs keep their old values whenever a test returns 0.
 */
#include "Core/Plane.h"

#include "Core/Angles.h"

namespace {

// A crossing this far beyond either end still counts, and is clamped onto the end.
constexpr float kSegmentSlack = 7.6e-6f;

}  // namespace

void FPLANE::Set(const FVEC3& planeNormal, float distance)
{
    normal = planeNormal;
    d = distance;
}

void FPLANE::FromPointNormal(const FVEC3& planeNormal, const FVEC3& point)
{
    normal = planeNormal;
    d = -Vec3Dot(planeNormal, point);
}

void FPLANE::FromPoints(const FVEC3& p0, const FVEC3& p1, const FVEC3& p2)
{
    // If the cross product is zero, the normal and d are both 0, and the crossing tests then
    // return 0 for every segment.
    normal = Vec3Normalize(Vec3Cross(Vec3Sub(p1, p0), Vec3Sub(p2, p0)));
    d = -Vec3Dot(normal, p0);
}

void FPLANE::Negate(FPLANE& out) const
{
    out.normal = Vec3Scale(normal, -1.0f);
    out.d = -d;
}

int FPLANE::IntersectRay(const FVEC3& start, const FVEC3& direction, FVEC3& point, float& t) const
{
    float along = Vec3Dot(normal, direction);
    if (along == 0.0f) return 0;
    float distance = Distance(start);
    if (SignEps(distance) == 0) {
        point = start;
        t = 0.0f;
        return 1;
    }
    t = -distance / along;
    point = Vec3Add(start, Vec3Scale(direction, t));
    return 1;
}

int FPLANE::IntersectSegment(const FVEC3& start, const FVEC3& end, FVEC3& point, float& t) const
{
    FVEC3 segment = Vec3Sub(end, start);
    float along = Vec3Dot(normal, segment);
    if (along == 0.0f) return 0;
    float distance = Distance(start);
    if (SignEps(distance) == 0) {
        point = start;
        t = 0.0f;
        return 1;
    }
    // A start 6 in front and an end 2 behind give -6 / -8 = 0.75.
    float crossing = -distance / along;
    if (crossing < -kSegmentSlack || crossing > 1.0f + kSegmentSlack) return 0;
    if (crossing < 0.0f) crossing = 0.0f;
    if (crossing > 1.0f) crossing = 1.0f;
    t = crossing;
    point = Vec3Add(start, Vec3Scale(segment, crossing));
    return 1;
}

int FPLANE::IntersectSegmentFrontFace(const FVEC3& start, const FVEC3& end, FVEC3& point, float& t) const
{
    if (!(Vec3Dot(normal, Vec3Sub(end, start)) < 0.0f)) return 0;
    return IntersectSegment(start, end, point, t);
}

int FPLANE::ClipSegment(FVEC3& start, FVEC3& end) const
{
    float distance = Distance(start);
    int side = SignEps(distance);
    if (side == 0) return 0;
    FVEC3 segment = Vec3Sub(end, start);
    float along = Vec3Dot(normal, segment);
    if (along == 0.0f) return 0;
    float t = -distance / along;
    // Unlike IntersectSegment there is no slack here: a t outside [0, 1] leaves both ends alone.
    if (t < 0.0f || t > 1.0f) return 0;
    FVEC3 crossing = Vec3Add(start, Vec3Scale(segment, t));
    // From distance -2 to 6, t is 2 / 8 = 0.25 and the start moves there.
    if (side < 0) {
        start = crossing;
    } else {
        end = crossing;
    }
    return 1;
}
