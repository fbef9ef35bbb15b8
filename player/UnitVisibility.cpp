/*
 * Answers each sight question by casting one ray through the environment and accepting only a
 * result of 1. The unit and waypoint tests first turn their argument into a point, then hand it to
 * canUnitSeePoint or isPointVisibleFromCamera, where the ray is cast. Each cast is counted in
 * g_visibilityRays and recorded with RecordAIRay just before it happens, while a request turned
 * down earlier costs nothing.
 */
#include "player/UnitVisibility.h"

#include <cmath>

#include "Core/Angles.h"
#include "ai/nav/QueryRecorder.h"
#include "media/camera/CameraManager.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"
#include "world/Environment.h"
#include "world/WaypointManager.h"

namespace unitvisibility {
constexpr int32_t kViewJoint = 20;
constexpr uint32_t kSightRayFlags = 0x6803;
constexpr uint32_t kCameraRayFlags = 0x802;
}  // namespace unitvisibility

int32_t g_visibilityRays = 0;

int canUnitSeePoint(const FVEC3& point)
{
    const CHLO* hlo = g_localPlayers[0].controlledUnit;
    if (hlo == nullptr || !hlo->IsUnit()) return 0;
    return canUnitSeePoint(static_cast<const CHLOUnit*>(hlo), point);
}

int canUnitSeePoint(const CHLOUnit* unit, const FVEC3& point)
{
    if (unit == nullptr || g_pEnvironment == nullptr) return 0;
    FVEC3 eye;
    // If the joint cannot be found, the eye is put 160 above the unit's position, so that the ray
    // does not start at its origin.
    if (!unit->GetJointPosition(unitvisibility::kViewJoint, &eye)) {
        unit->GetPosition(&eye);
        eye.y += 160.0f;
    }
    ++g_visibilityRays;
    RecordAIRay(unit->ParentInstance, eye, point, unitvisibility::kSightRayFlags);
    return g_pEnvironment->CastRay(unit->ParentInstance, eye, point, unitvisibility::kSightRayFlags, nullptr, nullptr,
                                   nullptr) == 1
               ? 1
               : 0;
}

int isPointVisibleFromCamera(const FVEC3& point)
{
    if (g_pCameraManager == nullptr) return 0;
    const int32_t camera = g_pCameraManager->GetActiveCamera(0);
    if (camera < 0 || g_pCameraManager->GetCamera(camera) == nullptr) return 0;
    const FVEC3 eye = g_pCameraManager->GetCameraPosition(camera);
    FVEC3 forward;
    AnglesToDirection(g_pCameraManager->GetCameraAngles(camera), forward);
    const FVEC3 to = Vec3Sub(point, eye);
    const float length = Vec3Length(to);
    // A point exactly at the eye has no direction, so it skips the cone test and the division by
    // zero.
    if (length > 0.0f) {
        // The doubled cone: half its angle is the whole field of view.
        const float cosine = Vec3Dot(forward, to) / length;
        const float fov = g_pCameraManager->GetCameraFov(camera);
        // With a field of view of 60 the limit is cos 60 = 0.5: a point 50 degrees off the view
        // axis passes, and one 70 degrees off is refused before a ray is spent.
        if (cosine < std::cos(fov * kDegreesToRadians)) return 0;
    }
    // Without an environment nothing can block the view and the cone alone decides, whereas
    // canUnitSeePoint answers 0 in that case.
    if (g_pEnvironment == nullptr) return 1;
    ++g_visibilityRays;
    RecordAIRay(g_pCameraManager->GetCameraZone(camera), eye, point, unitvisibility::kCameraRayFlags);
    return g_pEnvironment->CastRay(g_pCameraManager->GetCameraZone(camera), eye, point, unitvisibility::kCameraRayFlags,
                                   nullptr, nullptr, nullptr) == 1
               ? 1
               : 0;
}

int isUnitVisibleFromCamera(const CHLOUnit* unit)
{
    if (unit == nullptr) return 0;
    FVEC3 at;
    if (!unit->GetJointPosition(unitvisibility::kViewJoint, &at)) unit->GetPosition(&at);
    return isPointVisibleFromCamera(at);
}

namespace unitvisibility {
constexpr float kWaypointViewHeight = 150.0f;

bool WaypointViewPoint(int32_t waypoint, FVEC3* out)
{
    // Valid indices run from 0 to the count less one. On failure out is not written, so callers
    // must test the result before using the point.
    if (g_pWaypointManager == nullptr || waypoint < 0 || waypoint >= g_pWaypointManager->GetCount()) return false;
    const FVEC3* at = g_pWaypointManager->GetPosition(waypoint);
    *out = FVEC3{at->x, at->y + kWaypointViewHeight, at->z};
    return true;
}
}  // namespace unitvisibility

int isWaypointVisibleFromCamera(int32_t waypoint)
{
    FVEC3 point;
    if (!unitvisibility::WaypointViewPoint(waypoint, &point)) return 0;
    return isPointVisibleFromCamera(point);
}

int canUnitSeeWaypoint(int32_t waypoint, const CHLOUnit* unit)
{
    FVEC3 point;
    if (unit == nullptr || !unitvisibility::WaypointViewPoint(waypoint, &point)) return 0;
    return canUnitSeePoint(unit, point);
}
