// The game's three-float vector in a y-up world, and the few operations on it that the maths and
// geometry code share. Kept as a plain aggregate so that records holding it can be read and
// written field by field.
#pragma once

#include <cmath>

// The program-wide tolerance for "is this zero" tests on positions and distances.
constexpr float kCoreEpsilon = 7.6e-6f;

struct FVEC3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A four-float record (a plane, or a vector with a carried fourth value).
struct FVEC4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

inline FVEC3 Vec3Make(float x, float y, float z) { return FVEC3{x, y, z}; }
inline FVEC3 Vec3Add(const FVEC3& a, const FVEC3& b) { return FVEC3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline FVEC3 Vec3Sub(const FVEC3& a, const FVEC3& b) { return FVEC3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline FVEC3 Vec3Scale(const FVEC3& a, float s) { return FVEC3{a.x * s, a.y * s, a.z * s}; }
inline float Vec3Dot(const FVEC3& a, const FVEC3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline FVEC3 Vec3Cross(const FVEC3& a, const FVEC3& b)
{
    return FVEC3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3LengthSq(const FVEC3& a) { return Vec3Dot(a, a); }
inline float Vec3Length(const FVEC3& a) { return std::sqrt(Vec3LengthSq(a)); }
// The unit vector along a; a zero vector stays zero rather than becoming NaN.
inline FVEC3 Vec3Normalize(const FVEC3& a)
{
    float length = Vec3Length(a);
    if (length == 0.0f) return FVEC3{};
    return Vec3Scale(a, 1.0f / length);
}
inline FVEC3 Vec3Lerp(const FVEC3& a, const FVEC3& b, float t)
{
    return FVEC3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}
