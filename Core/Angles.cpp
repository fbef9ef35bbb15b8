/*
 * Converts between angle triples and directions, and wraps, compares and steps angles and plain
 * values. WrapRange does the full reduction for WrapAngle and Vec3WrapRange, whereas AddAngle and
 * AngleDifference correct by a single turn and so expect angles that are already wrapped.
 * ApproachAngle builds on AngleDifference to turn the short way round.
 */
#include "Core/Angles.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Brings a moved angle into [0, 360). Large or non-finite values are reduced in one step, so a
// bad input cannot spin the loop for ever.
float KeepInTurn(float angle)
{
    // Subtracting 360 from infinity leaves infinity, so the first loop below would not end.
    if (!std::isfinite(angle)) return angle;
    // The remainder keeps its sign, so the loops still finish the job: -3700 becomes -100 and then
    // 260.
    if (angle >= 3600.0f || angle <= -3600.0f) angle = std::fmod(angle, 360.0f);
    while (angle >= 360.0f) angle -= 360.0f;
    while (angle < 0.0f) angle += 360.0f;
    return angle;
}

}  // namespace

void AnglesToDirection(const FVEC3& angles, FVEC3& direction)
{
    float pitch = angles.x * kDegreesToRadians;
    float yaw = angles.y * kDegreesToRadians;
    float cosPitch = std::cos(pitch);
    direction.x = std::sin(yaw) * cosPitch;
    direction.y = std::sin(-pitch);
    direction.z = std::cos(yaw) * cosPitch;
}

void DirectionToAngles(const FVEC3& direction, FVEC3& angles)
{
    float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // The horizontal length is not negative, so pitch stays within -90 to 90 before wrapping;
    // looking straight up gives 270. Only ratios matter, so the direction need not have unit
    // length.
    float pitch = -std::atan2(direction.y, horizontal);
    float yaw = std::atan2(direction.x, direction.z);
    angles.x = WrapAngle(pitch * kRadiansToDegrees);
    angles.y = WrapAngle(yaw * kRadiansToDegrees);
    angles.z = 0.0f;
}

void AnglesBetweenPoints(const FVEC3& target, const FVEC3& origin, FVEC3& angles)
{
    DirectionToAngles(Vec3Sub(target, origin), angles);
}

void CDirectionAngles::Get(const FVEC3& direction, FVEC3& angles)
{
    // Bits, not values: -0 and +0 give different arc tangents, and a NaN equals nothing.
    const uint32_t bits[3] = {std::bit_cast<uint32_t>(direction.x), std::bit_cast<uint32_t>(direction.y),
                              std::bit_cast<uint32_t>(direction.z)};
    // The valid flag is needed because the stored bits start as zero and would otherwise match a
    // first query for the zero vector.
    if (!m_valid || bits[0] != m_bits[0] || bits[1] != m_bits[1] || bits[2] != m_bits[2]) {
        DirectionToAngles(direction, m_angles);
        m_bits[0] = bits[0];
        m_bits[1] = bits[1];
        m_bits[2] = bits[2];
        m_valid = true;
    }
    angles = m_angles;
}

float WrapRange(float value, float range)
{
    // Written as a negated test so that a NaN range also returns the value unchanged.
    if (!(range > 0.0f)) return value;
    // Already in range (most angles are): the quotient below is under 1, so the sum would give
    // the value back to the bit; skip the division. Zero takes the sum, which turns -0 into +0.
    if (value > 0.0f && value < range && range < std::numeric_limits<float>::infinity()) return value;
    // For a range of 360, 725 loses two whole turns and gives 5.
    if (value >= 0.0f) return value - range * std::trunc(value / range);
    float magnitude = -value;
    // For a range of 360, -30 gives 330, and -360 leaves a remainder of 0 and so gives 360.
    return range - (magnitude - range * std::trunc(magnitude / range));
}

float WrapAngle(float degrees) { return WrapRange(degrees, 360.0f); }

float AddAngle(float a, float b)
{
    float sum = a + b;
    if (sum >= 0.0f && sum <= 360.0f) return sum;
    if (sum < 0.0f) return sum + 360.0f;
    return sum - 360.0f;
}

float AngleDifference(float from, float to)
{
    float d = to - from;
    // From 350 to 10 the raw difference is -340, corrected to +20. A difference of exactly 180 or
    // -180 keeps its sign.
    if (d > 180.0f) return d - 360.0f;
    if (d < -180.0f) return d + 360.0f;
    return d;
}

float ApproachAngle(float current, float target, float step, float deadZone, int wrap)
{
    float d = AngleDifference(current, target);
    float magnitude = std::fabs(d);
    // Inside the dead zone current comes back as it was, unwrapped even when wrap is set.
    if (magnitude <= deadZone) return current;
    float result;
    if (step > magnitude) {
        result = target;
    } else {
        // From 350 toward 10 with step 15 this gives 365, which becomes 5 with wrap and stays 365
        // without.
        result = d > 0.0f ? current + step : current - step;
    }
    return wrap ? KeepInTurn(result) : result;
}

float ApproachValue(float current, float target, float step)
{
    if (current < target) {
        float next = current + step;
        return next > target ? target : next;
    }
    // Equal values also come here: a positive step goes below the target and is clamped back to
    // it.
    float next = current - step;
    return next < target ? target : next;
}

int NearlyEqual(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance ? 1 : 0; }

int NearlyEqualEps(float a, float b) { return NearlyEqual(a, b, kCoreEpsilon); }

int SignEps(float x)
{
    if (x < -kCoreEpsilon) return -1;
    if (x > kCoreEpsilon) return 1;
    return 0;
}

int SolveQuadratic(float a, float b, float c, float& first, float& second)
{
    if (a == 0.0f) return 0;
    float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f) return 0;
    float root = std::sqrt(discriminant);
    // For x^2 - 3x + 2 the discriminant is 1 and the roots are 1 and 2. A negative a swaps their
    // order, making first the larger.
    first = (-b - root) / (2.0f * a);
    second = (root - b) / (2.0f * a);
    return 1;
}

void Vec3WrapRange(FVEC3& vector, float range)
{
    // A range below 1 truncates to 0, for which WrapRange leaves the components alone.
    float whole = std::trunc(range);
    vector.x = WrapRange(vector.x, whole);
    vector.y = WrapRange(vector.y, whole);
    vector.z = WrapRange(vector.z, whole);
}
