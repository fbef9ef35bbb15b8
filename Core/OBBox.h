// An oriented box: half extents, centre and three unit axes. Half extents below 1.0 are stored
// as 1.0. Faces of the segment tests are numbered by axis and side: 0 -x, 1 +x, 2 -y, 3 +y,
// 4 -z, 5 +z (in the box's own axes).
#pragma once

#include "Core/BSphere.h"
#include "Core/Matrix.h"
#include "Core/Vector.h"

struct AABBOX;

struct OBBOX {
    FVEC3 halfExtents;
    FVEC3 centre;
    FVEC3 xAxis{1.0f, 0.0f, 0.0f};
    FVEC3 yAxis{0.0f, 1.0f, 0.0f};
    FVEC3 zAxis{0.0f, 0.0f, 1.0f};

    // The box between two corners, turned and moved by the matrix when one is given.
    void FromMinMax(const FVEC3& minCorner, const FVEC3& maxCorner, const _MATRIX* matrix);
    void FromBox(const AABBOX& box, const _MATRIX* matrix);
    // Turned by -x, -y and -z degrees (about X, then Y, then Z) and moved to the position, as
    // regions of the box kind are placed.
    void FromBoxAndPose(const FVEC3& minCorner, const FVEC3& maxCorner, const FVEC3& position,
                        const FVEC3& angles);
    // Within each half extent plus a tolerance of 5.0.
    int ContainsPoint(const FVEC3& point) const;
    int TouchesSphere(const BSPHERE& sphere) const;
    void RandomPoint(FVEC3& out) const;
    // Pitch, yaw and roll of the matrix whose columns are the three axes.
    void GetAngles(FVEC3& angles) const;
    // The first crossing of a face that lies on the box.
    int IntersectSegment(const FVEC3& start, const FVEC3& end, FVEC3& point) const;
    // The crossing nearest the start (of at most the first two found), its face and its fraction
    // along the segment.
    int IntersectSegmentNearest(const FVEC3& start, const FVEC3& end, FVEC3& point, int& face,
                                float& fraction) const;

private:
    // Walks the face crossings in face order; stops at maxAccepted crossings on the box.
    int FindCrossing(const FVEC3& start, const FVEC3& end, int maxAccepted, FVEC3& point, int& face,
                     float& fraction) const;
};
