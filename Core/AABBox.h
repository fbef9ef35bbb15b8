// An axis-aligned box with its six inward-facing planes. Faces follow the planes: 0 -z, 1 +z,
// 2 -x, 3 +x, 4 -y, 5 +y. Half extents below 1.0 are stored as 1.0 (the centre keeps the true
// value), so thin boxes still have some body for the AI's tests.
#pragma once

#include "Core/BSphere.h"
#include "Core/Plane.h"
#include "Core/Vector.h"

struct OBBOX;

struct AABBOX {
    FVEC3 min;
    FVEC3 max;
    FVEC3 halfExtents;
    FVEC3 centre;
    FPLANE planes[6];

    AABBOX() = default;
    AABBOX(const FVEC3& minCorner, const FVEC3& maxCorner);

    void Set(const FVEC3& minCorner, const FVEC3& maxCorner);
    // min - margin <= point <= max + margin on every axis.
    int ContainsPoint(const FVEC3& point, float margin) const;
    // The box grown by the radius (plus 0.0001) holds the centre: a cube test, not an exact one.
    int TouchesSphere(const BSPHERE& sphere) const;
    // Clips the segment against each plane in turn; 1 when any plane changed it.
    int ClipSegment(FVEC3& start, FVEC3& end) const;
    // The nearest crossing of a face that lies on the box, with its face number.
    int IntersectSegment(const FVEC3& start, const FVEC3& end, FVEC3& point, int& face) const;
    // From the centre, a half extent toward face A and then toward face B.
    void GetEdgeMidpoint(int faceA, int faceB, FVEC3& out) const;
};
