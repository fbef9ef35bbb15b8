// Laying a barrel on an aim point: the muzzle sits off the spine's pivot (to the side of the
// body, below the eye), so turning the torso straight at the point would put the line of fire
// beside it. The angles are found by moving the muzzle with the torso and looking again from where
// it then is; the offset is small against any aim distance, so a few rounds settle it.
#include "ai/perception/BarrelLine.h"

#include <cmath>

#include "Core/Angles.h"

namespace barrelline {

namespace {

constexpr int kRounds = 6;
constexpr float kSettled = 0.01f;  // degrees

struct Axes {
    FVEC3 right, up, ahead;
};

Axes AxesOf(const FVEC3& angles)
{
    Axes a;
    AnglesToDirection(FVEC3{angles.x, angles.y, 0.0f}, a.ahead);
    const float yaw = angles.y * kDegreesToRadians;
    a.right = FVEC3{std::cos(yaw), 0.0f, -std::sin(yaw)};
    a.up = Vec3Cross(a.ahead, a.right);
    return a;
}

float HalfTurn(float degrees)
{
    degrees = WrapAngle(degrees);
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

}  // namespace

FVEC3 ToTorsoFrame(const FVEC3& offset, const FVEC3& angles)
{
    const Axes a = AxesOf(angles);
    return FVEC3{Vec3Dot(offset, a.right), Vec3Dot(offset, a.up), Vec3Dot(offset, a.ahead)};
}

FVEC3 FromTorsoFrame(const FVEC3& local, const FVEC3& angles)
{
    const Axes a = AxesOf(angles);
    return Vec3Add(Vec3Add(Vec3Scale(a.right, local.x), Vec3Scale(a.up, local.y)), Vec3Scale(a.ahead, local.z));
}

FVEC3 AnglesOntoAim(const FVEC3& pivot, const FVEC3& muzzle, const FVEC3& aim)
{
    FVEC3 angles;
    AnglesBetweenPoints(aim, pivot, angles);
    const FVEC3 fromPivot = angles;
    // The muzzle's own reach from the pivot: an aim point within it has no line through it.
    if (Vec3LengthSq(Vec3Sub(aim, pivot)) <= Vec3LengthSq(muzzle)) return fromPivot;
    for (int round = 0; round < kRounds; ++round) {
        const FVEC3 at = Vec3Add(pivot, FromTorsoFrame(muzzle, angles));
        const FVEC3 way = Vec3Sub(aim, at);
        if (Vec3LengthSq(way) <= 0.0f) break;
        FVEC3 next;
        DirectionToAngles(way, next);
        const bool settled = std::fabs(HalfTurn(next.x - angles.x)) < kSettled && std::fabs(HalfTurn(next.y - angles.y)) < kSettled;
        angles = next;
        if (settled) break;
    }
    if (!std::isfinite(angles.x) || !std::isfinite(angles.y)) return fromPivot;
    return angles;
}

}  // namespace barrelline
