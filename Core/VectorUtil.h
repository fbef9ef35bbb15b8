// Packed normals, the Catmull-Rom curve, 2-D point rotation and the small polygon and aiming
// helpers that the environment reader and the units share.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

struct FVEC2 {
    float x = 0.0f;
    float y = 0.0f;
};

// x in the low byte, then y, then z, each a signed byte of component x 127 (top byte 0).
// Components outside [-1, 1] are clamped first so that they cannot wrap into the other sign.
uint32_t PackNormal(float x, float y, float z);
void UnpackNormal(uint32_t packed, FVEC3& out);

// The Catmull-Rom point between p1 (t = 0) and p2 (t = 1).
void CatmullRomPoint(const FVEC3& p0, const FVEC3& p1, const FVEC3& p2, const FVEC3& p3, float t,
                     FVEC3& out);

// Rotates count points by degrees, then moves them by the offset (none when null).
void Rotate2DPointsOffset(const FVEC2* source, FVEC2* destination, const FVEC2* offset, float degrees,
                          int count);
// Rotates count points by degrees about the centre (the origin when null).
void Rotate2DPointsAbout(const FVEC2* source, FVEC2* destination, const FVEC2* centre, float degrees,
                         int count);

// 1 when the closed polygon is flat and convex with one winding: the corner normals of
// neighbouring corners are no more than about 2.2 degrees apart. Corners whose edges are in line
// have no normal and are passed over. Fewer than three points is not a polygon (0).
int PolygonIsConvexPlanar(const FVEC3* points, int count);
