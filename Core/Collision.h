// The geometric questions asked of the world's polygon trees and of single polygons, triangles,
// spheres and boxes: which polygons a sphere touches, where a segment first hits, how far a
// moving sphere can go before it touches something, whether a point lies in a polygon. Surfaces
// can be left out of every tree query by a mask of surface flags (a polygon is skipped when its
// surface's flags share a bit with the mask; a surface number without a record is never
// skipped).
//
// The tree queries keep their state in program-wide values; each puts back the values it found
// when it returns, so a polygon callback may start another query.
#pragma once

#include <cstdint>

#include "Core/AABBox.h"
#include "Core/BSphere.h"
#include "Core/FBSPTree.h"
#include "Core/Plane.h"
#include "Core/Vector.h"

// Bit of the ignore mask that also makes the segment query test both polygon lists.
constexpr uint32_t kSegmentBothListsBit = 0x20;

enum SweepHitKind : int { SWEEPHIT_NONE = 0, SWEEPHIT_BOX_FACE = 2, SWEEPHIT_SPHERE = 4, SWEEPHIT_POLYGON = 5 };

struct SphereSweep {
    BSPHERE sphere;  // at the start of the move
    BSPHERE bound;   // encloses the whole move
    FVEC3 move;
    FVEC3 direction;
    float length = 0.0f;
    int hit = 0;
    int startedTouching = 0;
    int hitKind = SWEEPHIT_NONE;
    float hitDistance = 0.0f;
    FBSPPolygon hitPolygon;
    FPLANE hitPlane;
    FVEC3 contactPoint;
    FVEC3 spherePosition;

    // Sets up a move of the sphere by the displacement and clears the hit.
    void Set(const BSPHERE& start, const FVEC3& displacement);
    void ClearHit();
};

// Called for every polygon a sphere query touches: (polygon, plane normal x, y, z, plane d, sphere).
using FBSPSphereCallback = void (*)(const FBSPPolygon& polygon, float nx, float ny, float nz, float d,
                                    const BSPHERE& sphere);

void FBSPSetSphereCallback(FBSPSphereCallback callback);
FBSPSphereCallback FBSPGetSphereCallback();
void FBSPSphereQuery(const CFBSPTree* tree, const BSPHERE& sphere, int* hitFlag, uint32_t ignoreMask);
void FBSPSweepQuery(const CFBSPTree* tree, SphereSweep& sweep, uint32_t ignoreMask);
// The first polygon the segment hits, or a null polygon; the hit point, t and plane are kept.
FBSPPolygon FBSPSegmentQuery(const CFBSPTree* tree, const FVEC3& start, const FVEC3& end, uint32_t ignoreMask);

struct FBSPSegmentHit {
    FBSPPolygon polygon;
    FVEC3 point;
    float t = 0.0f;
    FPLANE plane;
};
// What the last segment query found.
const FBSPSegmentHit& FBSPLastSegmentHit();

// 1 when the polygon's surface is masked out.
int PolygonIgnored(const FBSPPolygon& polygon, uint32_t ignoreMask);

// The flags of a surface number, for the ignore masks; 0 when the number names no surface. The
// queries know nothing of the surface table: rendering installs its look-up when it sets the
// program's surface manager, and with none installed no polygon is ignored.
using CollisionSurfaceFlags = uint32_t (*)(uint32_t surface);
void SetCollisionSurfaceFlags(CollisionSurfaceFlags lookup);

int EdgeCrossing2D(float au, float av, float bu, float bv, float pu, float pv);
int PointInPolygon(const FVEC3& normal, const FVEC3& point, const FBSPPolygon& polygon);
// A face record with its own plane first and then its points.
struct FFace {
    FPLANE plane;
    int count = 0;
    const FVEC3* points = nullptr;
};
int PointInFace(const FVEC3& point, const FFace& face);
struct FTriangle {
    FVEC3 v[3];
};
int PointInTriangle(const FVEC3& normal, const FVEC3& point, const FTriangle& triangle);

void ClosestPointOnSegment(FVEC3& out, const FVEC3& a, const FVEC3& b, const FVEC3& point);
void ClosestPointOnPolygonEdges(FVEC3& out, const FBSPPolygon& polygon, const FVEC3& point);
int SphereTouchesTriangle(const BSPHERE& sphere, const FTriangle& triangle);
int SphereTouchesPolygon(const BSPHERE& sphere, const FBSPPolygon& polygon);

// Each returns the record's hit flag afterwards (SweepPolygon: 1 when this polygon was taken).
int SweepPolygon(SphereSweep& sweep, const FPLANE& plane, const FBSPPolygon& polygon, int nearestOnly);
int SweepSphere(const BSPHERE& staticSphere, SphereSweep& sweep, int nearestOnly);
int SweepBox(SphereSweep& sweep, const AABBOX& box, int nearestOnly);

// With f = direction . (centre - origin) and e = r^2 - (|centre - origin|^2 - f^2): no hit when
// e < -0.0001 (between -0.0001 and 0 the ray touches, root 0); t = f - sqrt(e).
int SphereRayFirstHit(const BSPHERE& sphere, const FVEC3& origin, const FVEC3& unitDirection, float& t);
// 0 when b^2 - 4ac < 0; else the roots (sqrt D - b) / 2a and (-b - sqrt D) / 2a.
int SolveQuadraticRoots(float a, float b, float c, float& larger, float& smaller);
