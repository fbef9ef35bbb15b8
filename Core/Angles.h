// Angle triples in degrees (x = pitch, y = yaw, z = roll), normally kept in [0, 360), and the
// approach and comparison helpers that every turning and easing character uses. Yaw turns about
// the y axis: 0 looks along +z and 90 along +x; a positive pitch looks down.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kDegreesToRadians = (1.0f / 360.0f) * kTwoPi;
constexpr float kRadiansToDegrees = (1.0f / kTwoPi) * 360.0f;

// The unit direction of an angle triple; the roll is not used.
void AnglesToDirection(const FVEC3& angles, FVEC3& direction);
// Pitch and yaw of a direction, each wrapped into [0, 360); roll 0.
void DirectionToAngles(const FVEC3& direction, FVEC3& angles);
// The angles of the direction from origin to target.
void AnglesBetweenPoints(const FVEC3& target, const FVEC3& origin, FVEC3& angles);

// DirectionToAngles kept with the direction it was last worked out for: the same direction (to
// the bit) is answered from it, any other one worked out and kept. A character whose facing is
// read several times a frame pays for the arc tangents once.
class CDirectionAngles {
public:
    void Get(const FVEC3& direction, FVEC3& angles);

private:
    uint32_t m_bits[3] = {};
    FVEC3 m_angles{};
    bool m_valid = false;
};

// Wraps a value into [0, range): the result is range itself for a negative whole multiple of the
// range, which callers of the angle helpers rely on. A range of 0 or less leaves the value.
float WrapRange(float value, float range);
float WrapAngle(float degrees);

// a + b brought back once into [0, 360] (both ends allowed).
float AddAngle(float a, float b);
// to - from, brought once into [-180, 180].
float AngleDifference(float from, float to);
// Turns current toward target by step degrees, not past it; nothing while the remaining
// difference is within the dead zone. With wrap, a moved result is kept in [0, 360).
float ApproachAngle(float current, float target, float step, float deadZone, int wrap);
// Moves current toward target by at most step, never past it.
float ApproachValue(float current, float target, float step);

int NearlyEqual(float a, float b, float tolerance);
int NearlyEqualEps(float a, float b);
// -1, 0 or 1, with everything within the program epsilon of 0 counting as 0.
int SignEps(float x);

// The two roots of a x^2 + b x + c = 0 (first the smaller one for a > 0): 1 when they exist; 0
// for a = 0 or a negative discriminant, the outputs then untouched.
int SolveQuadratic(float a, float b, float c, float& first, float& second);

// Wraps each component of an angle triple into [0, r), r = range truncated to a whole number,
// by the rule of WrapRange.
void Vec3WrapRange(FVEC3& vector, float range);
