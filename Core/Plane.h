// A plane n.p + d = 0; a point is in front when n.p + d > 0.
#pragma once

#include "Core/Vector.h"

struct FPLANE {
    FVEC3 normal;
    float d = 0.0f;

    void Set(const FVEC3& planeNormal, float distance);
    void FromPointNormal(const FVEC3& planeNormal, const FVEC3& point);
    // Normal (p1 - p0) x (p2 - p0), normalised unless it is zero.
    void FromPoints(const FVEC3& p0, const FVEC3& p1, const FVEC3& p2);
    // The same plane facing the other way.
    void Negate(FPLANE& out) const;
    float Distance(const FVEC3& point) const { return Vec3Dot(normal, point) + d; }

    // Where the ray start + t direction meets the plane (t of any sign). 0 when parallel; a start
    // on the plane gives the start with t = 0.
    int IntersectRay(const FVEC3& start, const FVEC3& direction, FVEC3& point, float& t) const;
    // The same along end - start, without a range check on t.
    // The crossing within the segment (t clamped into [0, 1] after a small tolerance).
    int IntersectSegment(const FVEC3& start, const FVEC3& end, FVEC3& point, float& t) const;
    // The same, only for a segment moving against the normal.
    int IntersectSegmentFrontFace(const FVEC3& start, const FVEC3& end, FVEC3& point, float& t) const;
    // Keeps the part of the segment in front: the crossing point replaces the end that lies
    // behind. 0 (segment untouched) when the start is on the plane, the segment is parallel, or
    // it does not cross.
    int ClipSegment(FVEC3& start, FVEC3& end) const;
};
