/*
 * Packs normals into bytes, evaluates a spline, rotates 2-D points and tests polygons, in free
 * functions that share no state. Both rotations turn clockwise for positive degrees when y points
 * up, and they copy each point before writing it, so source and destination may be the same array.
 */
#include "Core/Angles.h"
#include "Core/VectorUtil.h"

#include <cmath>

namespace {

// Neighbouring corner normals must agree to this cosine (about 2.2 degrees).
constexpr float kCornerAgreement = 0.99924f;

uint32_t PackComponent(float value)
{
    if (!(value >= -1.0f)) value = value > 1.0f ? 1.0f : -1.0f;  // NaN counts as -1
    if (value > 1.0f) value = 1.0f;
    // The cast truncates toward zero: 0.5 gives 63.5, is stored as 63 and unpacks to about 0.496.
    int8_t byte = static_cast<int8_t>(value * 127.0f);
    // Going through uint8_t makes -127 widen to 0x81 and not 0xFFFFFF81, whose high bits would
    // spoil the other components when PackNormal combines them.
    return static_cast<uint8_t>(byte);
}

float UnpackComponent(uint32_t byte) { return static_cast<int8_t>(byte & 0xFF) * (1.0f / 127.0f); }

}  // namespace

uint32_t PackNormal(float x, float y, float z)
{
    return PackComponent(x) | (PackComponent(y) << 8) | (PackComponent(z) << 16);
}

void UnpackNormal(uint32_t packed, FVEC3& out)
{
    out.x = UnpackComponent(packed);
    out.y = UnpackComponent(packed >> 8);
    out.z = UnpackComponent(packed >> 16);
}

void CatmullRomPoint(const FVEC3& p0, const FVEC3& p1, const FVEC3& p2, const FVEC3& p3, float t,
                     FVEC3& out)
{
    float t2 = t * t;
    float t3 = t2 * t;
    // The weights sum to 1 for any t; at t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    float w0 = -0.5f * t3 + t2 - 0.5f * t;
    float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    float w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    float w3 = 0.5f * t3 - 0.5f * t2;
    out.x = w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x;
    out.y = w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y;
    out.z = w0 * p0.z + w1 * p1.z + w2 * p2.z + w3 * p3.z;
}

void Rotate2DPointsOffset(const FVEC2* source, FVEC2* destination, const FVEC2* offset, float degrees,
                          int count)
{
    float s = std::sin(degrees * kDegreesToRadians);
    float c = std::cos(degrees * kDegreesToRadians);
    float ox = offset ? offset->x : 0.0f;
    float oy = offset ? offset->y : 0.0f;
    for (int i = 0; i < count; ++i) {
        float x = source[i].x;
        float y = source[i].y;
        destination[i].x = ox + c * x + s * y;
        destination[i].y = oy + c * y - s * x;
    }
}

void Rotate2DPointsAbout(const FVEC2* source, FVEC2* destination, const FVEC2* centre, float degrees,
                         int count)
{
    float s = std::sin(degrees * kDegreesToRadians);
    float c = std::cos(degrees * kDegreesToRadians);
    float cx = centre ? centre->x : 0.0f;
    float cy = centre ? centre->y : 0.0f;
    for (int i = 0; i < count; ++i) {
        float dx = source[i].x - cx;
        float dy = source[i].y - cy;
        // With centre (1, 0), the point (2, 0) turned by 90 degrees has dx = 1, dy = 0 and lands
        // on (1, -1).
        destination[i].x = cx + c * dx + s * dy;
        destination[i].y = cy + c * dy - s * dx;
    }
}

int PolygonIsConvexPlanar(const FVEC3* points, int count)
{
    if (!points || count < 3) return 0;
    bool havePrevious = false;
    FVEC3 previous;
    for (int i = 0; i < count; ++i) {
        const FVEC3& before = points[(i + count - 1) % count];
        const FVEC3& corner = points[i];
        const FVEC3& after = points[(i + 1) % count];
        FVEC3 normal = Vec3Cross(Vec3Sub(corner, before), Vec3Sub(after, corner));
        // A zero normal would give a dot product of 0 with its neighbour and fail a polygon that
        // merely has a point along an edge.
        if (Vec3LengthSq(normal) == 0.0f) continue;
        normal = Vec3Normalize(normal);
        // Unit normals make the dot product a cosine. In a flat polygon a reflex corner flips its
        // normal, so the value drops to about -1 and the test fails.
        if (havePrevious && Vec3Dot(normal, previous) < kCornerAgreement) return 0;
        previous = normal;
        havePrevious = true;
    }
    return 1;
}
