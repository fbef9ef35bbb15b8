// The view volume the zone drawing carries from zone to zone: the camera's six planes at first,
// then, behind each portal, one plane per edge of the portal's visible outline, the portal's own
// plane and a far plane. A portal of 32 points clipped by a six-plane volume keeps at most 38
// points, so the volume has room for 38 edge planes and the two more.
#pragma once

#include <cstdint>

#include "Core/BSphere.h"
#include "Core/Plane.h"
#include "Core/Vector.h"

class CFrustum;

struct ZoneFrustum {
    static constexpr int kMaxPoints = 32 + 6;
    static constexpr int kMaxPlanes = kMaxPoints + 2;

    // The camera volume's planes.
    void CopyFrom(const CFrustum& frustum);
    // 0 when the sphere lies wholly behind one plane; crossing is set to 1 when the sphere
    // touches a plane (the same tolerance as the camera volume's test).
    int TestSphere(const BSPHERE& sphere, int* crossing = nullptr) const;
    // The polygon clipped by every plane into out (room for kMaxPoints); the point count, which
    // is below 3 when too little survives.
    int ClipPolygon(const FVEC3* points, int count, FVEC3* out) const;

    int count = 0;
    FPLANE planes[kMaxPlanes];
};

// A zone frustum's planes laid out for testing many spheres in a row: the normals' x, y and z and
// the distances each in an array of their own, four planes to a step. The answers are
// ZoneFrustum::TestSphere's, bit for bit: each plane's distance is worked out in the same order.
struct ZoneFrustumSpheres {
    explicit ZoneFrustumSpheres(const ZoneFrustum& frustum);
    int TestSphere(const BSPHERE& sphere, int* crossing = nullptr) const;
    // Up to 32 spheres at once (centres' x, y and z, radii, each array padded to a multiple of
    // four), each with TestSphere's answer: bit k of out is set when sphere k lies wholly behind a
    // plane, bit k of cut when a plane cuts it.
    void TestSpheres(const float* x, const float* y, const float* z, const float* r, int count, uint32_t& out,
                     uint32_t& cut) const;

    int steps = 0;
    int count = 0;
    // Places past the frustum's count hold planes whose distance is never a number, which
    // neither turn a sphere away nor have it cross.
    alignas(16) float x[ZoneFrustum::kMaxPlanes];
    alignas(16) float y[ZoneFrustum::kMaxPlanes];
    alignas(16) float z[ZoneFrustum::kMaxPlanes];
    alignas(16) float d[ZoneFrustum::kMaxPlanes];
};
