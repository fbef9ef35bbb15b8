// A remembered ground triangle: the player camera keeps one under its target and asks it each
// frame where the ground below a point lies, without a new ray cast while the point stays over
// the triangle. Contacts re-validate in turn: each skips the triangle test on the frames its
// serial number picks.
#pragma once

#include <cstdint>

#include "Core/FBSPTree.h"
#include "Core/Plane.h"
#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;
struct _HITINFO;

struct _SURFACECONTACT {
    uint32_t serial = 0;
    FPLANE plane;
    CEnvInstance* instance = nullptr;
    CEnvObject* object = nullptr;
    FBSPPolygon triangle;

    // Takes the next serial number and forgets the triangle.
    void Init();
    void Clear();
    // Copies instance, object, triangle and plane of a hit.
    void SetFromHit(const _HITINFO& hit);
    // 1 with the ground point below the point (out) and the distance down to it while the point
    // lies over the remembered triangle; 0 (the triangle forgotten) once it has left it, or
    // without a triangle.
    int ProbeDown(const FVEC3& point, FVEC3& out, float& distance);

    // The serial counter shared by every contact (the last number handed out).
    static uint32_t s_serialCounter;
};

// Where the instance's down direction from the world point meets the triangle's plane (object
// space of the node), in world space: 1 when the point lies over the triangle (in its prism
// along the down direction), 0 otherwise. With testInside 0 the prism test is skipped.
int GroundPointOverTriangle(const CEnvInstance& instance, const CEnvObject* node, const FBSPPolygon& triangle,
                            const FPLANE& plane, const FVEC3& point, int testInside, FVEC3& worldOut);
