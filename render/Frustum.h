// A convex volume of six planes and eight corners: the camera's view volume, a box, or the box
// a decal is projected from. It answers containment questions and clips polygons to itself.
#pragma once

#include "Core/BSphere.h"
#include "Core/Matrix.h"
#include "Core/Plane.h"
#include "Core/Vector.h"
#include "Core/VertexWeld.h"

class CRenderCamera;

class CFrustum {
public:
    static constexpr int kPlanes = 6;
    static constexpr int kCorners = 8;
    // A point counts as inside a plane down to this distance behind it.
    static constexpr float kTolerance = 0.0000076f;
    // The largest polygons the clippers take; six planes can add at most six corners to a
    // convex polygon, so the buffers hold that many more and a result can never overrun them.
    static constexpr int kMaxDecalPolygon = 16;
    static constexpr int kDecalClipCapacity = kMaxDecalPolygon + kPlanes;

    void BuildFromCamera(const CRenderCamera& camera);
    // Corners 0-3 on the max-z face, 4-7 on the min-z face; transformed when a matrix is given.
    void BuildFromBox(const FVEC3& minimum, const FVEC3& maximum, const _MATRIX* matrix) {
        corners[0] = FVEC3{minimum.x, minimum.y, maximum.z};
        corners[1] = FVEC3{maximum.x, minimum.y, maximum.z};
        corners[2] = FVEC3{maximum.x, maximum.y, maximum.z};
        corners[3] = FVEC3{minimum.x, maximum.y, maximum.z};
        for (int i = 0; i < 4; ++i) corners[i + 4] = FVEC3{corners[i].x, corners[i].y, minimum.z};
        cornerCount = kCorners;
        if (matrix) TransformCorners(*matrix);
        BuildPlanesFromCorners();
    }
    // Corners only: a square of half size s about the centre on the U and V axes and the same
    // square moved depth along the normal. The caller builds the planes.
    void BuildFromProjector(const FVEC3& centre, const FVEC3& normal, const FVEC3& axisU, const FVEC3& axisV,
                            float halfSize, float depth);
    // A decal's box: from the position along the direction, turned by the roll; the matrix that
    // places it is returned for the texture coordinates.
    void BuildProjector(const FVEC3& position, const FVEC3& direction, float halfSize, float depth,
                        float rollDegrees, _MATRIX& projector);
    void BuildPlanesFromCorners();
    void TransformCorners(const _MATRIX& matrix);

    // 1 inside every plane; else 0 and, when asked, the first plane that rejects the point.
    int TestPoint(const FVEC3& point, int* rejectingPlane = nullptr) const;
    // 0 when the sphere lies wholly behind one plane; the crossing flag is set to 1 when it
    // touches any plane.
    int TestSphere(const BSPHERE& sphere, int* crossing = nullptr) const;
    int TestLine(const FVEC3& start, const FVEC3& direction, float length) const;

    // The polygon clipped by every plane into out (room for kDecalClipCapacity vertices); the
    // vertex count, 0 when fewer than three survive or the input is larger than the clipper
    // takes.
    int ClipPolygon(const MeshVertex* polygon, int count, MeshVertex* out) const;

    int planeCount = 0;
    int cornerCount = 0;
    int nearPlane = 4;
    int farPlane = 5;
    FPLANE planes[kPlanes];
    FVEC3 corners[kCorners];
};

// One plane of the clippers above; out must hold twice the input for a concave polygon, one
// more than the input for a convex one. The vertex count (capacity-limited) is returned.
int ClipPolygonToPlane(const FPLANE& plane, const MeshVertex* in, int count, MeshVertex* out, int capacity);
int ClipPointPolygonToPlane(const FPLANE& plane, const FVEC3* in, int count, FVEC3* out, int capacity);
