/*
 * Finds the ground below a point by dropping it onto the plane of a remembered triangle.
 * SetFromHit stores the triangle, and ProbeDown passes it to GroundPointOverTriangle, which works
 * in the node's space and returns a world point. When a tested probe fails, the triangle is
 * emptied and later probes return 0 until a new hit is stored. The instance and object are plain
 * pointers, so the contact must be cleared before either goes.
 */
#include "world/SurfaceContact.h"

#include "Core/Clock.h"
#include "Core/Collision.h"
#include "world/EnvInstance.h"
#include "world/HitInfo.h"

uint32_t _SURFACECONTACT::s_serialCounter = 0;

int GroundPointOverTriangle(const CEnvInstance& instance, const CEnvObject* node, const FBSPPolygon& triangle,
                            const FPLANE& plane, const FVEC3& point, int testInside, FVEC3& worldOut) {
    if (!triangle) return 0;
    FVEC3 local;
    instance.WorldToLocalPoint(node, point, local);
    // World down is turned into the node's space, so rotated objects are probed correctly.
    FVEC3 down;
    instance.WorldToLocalVector(node, FVEC3{0.0f, -1.0f, 0.0f}, down);
    if (testInside != 0 && PointInPolygon(down, local, triangle) == 0) return 0;
    FVEC3 onPlane;
    float t = 0.0f;
    if (plane.IntersectRay(local, down, onPlane, t) == 0) return 0;
    instance.LocalToWorldPoint(node, onPlane, worldOut);
    return 1;
}

void _SURFACECONTACT::Init() {
    serial = ++s_serialCounter;
    Clear();
}

void _SURFACECONTACT::Clear() {
    instance = nullptr;
    object = nullptr;
    triangle = FBSPPolygon{};
}

void _SURFACECONTACT::SetFromHit(const _HITINFO& hit) {
    instance = hit.instance;
    object = hit.object;
    triangle = hit.triangle;
    plane = hit.plane;
}

int _SURFACECONTACT::ProbeDown(const FVEC3& point, FVEC3& out, float& distance) {
    if (!triangle || instance == nullptr || object == nullptr) return 0;
    // Each contact skips the inside test on the frames its serial number picks, so that the
    // contacts of one frame are not all re-validated at once.
    const uint32_t frame = g_pRealClock != nullptr ? g_pRealClock->GetFrameCounter() : 0;
    const bool skipTest = s_serialCounter != 0 && frame % s_serialCounter == 2 * serial;
    if (GroundPointOverTriangle(*instance, object, triangle, plane, point, skipTest ? 0 : 1, out) == 0) {
        if (!skipTest) triangle = FBSPPolygon{};
        return 0;
    }
    // A length, so it doesn't tell whether the ground lies above or below the point.
    distance = Vec3Length(Vec3Sub(point, out));
    return 1;
}
