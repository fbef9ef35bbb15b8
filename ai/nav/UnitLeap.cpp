// Small movement operations beside the route machinery: a leap in the facing direction, the point
// where a unit can meet a moving target, and the clamping of a chosen destination back onto
// reachable ground.
#include <cmath>
#include <cstdio>

#include "Core/AABBox.h"
#include "Core/Angles.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/QuadTree.h"
#include "objects/Unit.h"
#include "world/Environment.h"
#include "world/HeightMap.h"

void CHLOUnit::Leap(float horizontalSpeed, float verticalSpeed)
{
    FVEC3 rotation, d;
    GetRotation(&rotation);
    AnglesToDirection(FVEC3{rotation.x, rotation.y, 0.0f}, d);
    const float length = Vec3Length(d);
    if (length > 0.0f) d = Vec3Scale(d, 1.0f / length);
    // The probe keeps a falling unit's vertical speed: only x and z are replaced in mid-air.
    Probe.SetVelocity(FVEC3{d.x * horizontalSpeed, verticalSpeed, d.z * horizontalSpeed});
    char text[80];
    // Tenths, a tiny negative one written as a plain zero.
    auto tenths = [](float v) { return std::round(v * 10.0f) / 10.0f + 0.0f; };
    std::snprintf(text, sizeof text, "velocity %.1f %.1f %.1f", tenths(Probe.velocity.x), tenths(Probe.velocity.y),
                  tenths(Probe.velocity.z));
    MovementObserve(this, "leap", text);
}

int CHLOUnit::GetInterceptPoint(const CHLOUnit* unit, const FVEC3& targetPosition, const FVEC3& targetVelocity, FVEC3* out)
{
    if (unit == nullptr || out == nullptr) return 0;
    FVEC3 here;
    unit->GetPosition(&here);
    const FVEC3 d = Vec3Sub(targetPosition, here);
    const float s = unit->GetMoveSpeed();
    float first = 0.0f, second = 0.0f;
    if (SolveQuadratic(Vec3Dot(targetVelocity, targetVelocity) - s * s, 2.0f * Vec3Dot(d, targetVelocity), Vec3Dot(d, d),
                       first, second) == 0)
        return 0;
    if (first < 0.0f && second < 0.0f) return 0;
    const float t = first > second ? first : second;
    *out = Vec3Add(targetPosition, Vec3Scale(targetVelocity, t));
    return 1;
}

void CHLOUnit::ClampMoveTarget(const CHLOUnit* /*unit*/, FVEC3* target, FVEC3* from, int useHeightMap, int useQuadTree)
{
    if (target == nullptr || from == nullptr) return;
    if (std::isnan(target->x) || std::isnan(target->y) || std::isnan(target->z)) return;
    if (g_pEnvironment != nullptr) {
        const AABBOX world(g_pEnvironment->GetWorldMin(), g_pEnvironment->GetWorldMax());
        world.ClipSegment(*from, *target);
        const CHeightMap* heights = g_pEnvironment->GetHeightMap();
        if (useHeightMap == 1 && heights != nullptr && heights->HasHeights()) {
            FVEC3 clipped;
            heights->ClipToOpenGround(clipped, *from, *target);
            *target = clipped;
        }
    }
    const CQuadTree* tree = g_pQuadTree;
    if (useQuadTree != 1 || tree == nullptr) return;
    QuadPoint out{target->x, target->z};
    tree->FindBlockedPoint(QuadPoint{from->x, from->z}, QuadPoint{target->x, target->z}, &out);
    const FVEC3 moved{out.x, target->y, out.z};
    if (Vec3LengthSq(Vec3Sub(moved, *from)) < Vec3LengthSq(Vec3Sub(*target, *from))) {
        target->x = out.x;
        target->z = out.z;
    }
}

float CHLOUnit::DistanceToPoint(const FVEC3& point) const
{
    FVEC3 here;
    GetPosition(&here);
    return Vec3Length(Vec3Sub(point, here));
}
