// The constraint the camera manager calls on every chase position the follow views produce: a
// steady look-at anchor on the followed soldier, kept off the ground and out of obstacles, the
// peek shift, the camera's elevation smoothed over sixteen frames, the camera pulled in front of
// anything between it and the anchor, and the camera placed. At most two rays, one sphere move
// and one offset clip per evaluation.
#include <algorithm>
#include <cmath>

#include "media/camera/CameraManager.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "player/PlayerCamera.h"
#include "player/PlayerCameraDebug.h"
#include "player/PlayerShareTimer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/OcTree.h"
#include "world/Zone.h"

namespace playerconstraint {

constexpr float kProneLookHeight = 20.0f;
constexpr float kCrouchAnchor = 104.99999f;
constexpr float kStandAnchor = 165.0f;
constexpr float kPitchTolerance = 0.01f;
constexpr float kMinAboveGround = 50.0f;
constexpr float kProneLift = 50.0f;
constexpr float kDeadLift = 215.0f;
constexpr float kPushOff = 40.0f;
constexpr float kCrouchDrop = 20.0f;
constexpr float kCrouchMinimum = 20.0f;
constexpr float kPeekRadius = 20.0f;
constexpr float kPeekBackOff = 15.0f;
constexpr uint32_t kPeekQueryFlags = 0x70;

// The zone after moving from one point to another (the zone kept without an environment).
CEnvInstance* ZoneAfter(CEnvInstance* zone, const FVEC3& from, const FVEC3& to) {
    // Callers pass the zone of the start point, so the zone has to be carried along each time the
    // point moves.
    if (g_pEnvironment == nullptr) return zone;
    return g_pEnvironment->GetZoneAfterMove(zone, from, to);
}

CEnvInstance* RootOf(CEnvInstance* instance) { return instance != nullptr ? instance->GetRoot() : nullptr; }

FVEC3 PositionOf(const CHLO* object) {
    FVEC3 position;
    object->GetPosition(&position);
    return position;
}

bool IsZero(const FVEC3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace playerconstraint

void CPlayerCamera::ConstraintCallback(FVEC3& position, FVEC3& lookAt, intptr_t context) {
    // Lives until the return, so its span covers the whole evaluation.
    const PlayerShareTimer playerShare;
    if (context != 0) reinterpret_cast<CPlayerCamera*>(context)->ApplyConstraint(position, lookAt);
}

// Works on copies: T is the followed position, Z the zone of the point in hand, P the camera, L
// the look-at anchor and, later, o the offset from L to P. Each stage relies on the one before,
// and Z must match L whenever a ray or sphere starts there. The answer is 1 on every path.
int CPlayerCamera::ApplyConstraint(FVEC3& position, FVEC3& lookAt) {
    using namespace playerconstraint;
    lastQueries = ConstraintQueries{};
    // Without a target the manager's position and look-at stay untouched and no camera is placed.
    if (target == nullptr || target->Instance == nullptr) return 1;
    CEnvInstance* const instance = target->Instance;
    FVEC3 T = PositionOf(target);
    CEnvInstance* Z = RootOf(instance);
    // The followed body would otherwise block the queries that start inside it. From here on every
    // return has to call restore() first.
    const int targetCollidable = instance->SetCollidable(0, 0);

    FVEC3 P = position;
    FVEC3 L = lookAt;
    CHLOGrunt* const soldier = AsGrunt(target);
    int32_t posture = POSTURE_UPRIGHT;
    bool alive = true;
    CHLOVehicle* mountNow = nullptr;
    if (soldier != nullptr) {
        posture = soldier->StateRow().Posture;
        alive = soldier->Life > 0.0f;
        // The vehicle sat in, then the one being boarded, becomes the mount.
        for (CHLOVehicle* vehicle : {soldier->Vehicle, soldier->BoardingVehicle}) {
            if (vehicle == nullptr) continue;
            // With both vehicles set, the one being boarded comes last and so decides T and Z.
            T = PositionOf(vehicle);
            Z = RootOf(vehicle->Instance);
            if (vehicle != mount) {
                smoothingReset = 1;
                mount = vehicle;
                slew = 0.0f;
            }
        }
        if (soldier->Vehicle == nullptr && soldier->BoardingVehicle == nullptr && mount != nullptr) {
            mount = nullptr;
            slew = 0.0f;
        }
        mountNow = mount;
        const bool onFoot = soldier->Vehicle == nullptr && soldier->BoardingVehicle == nullptr;
        // A gunner is anchored like a man on foot, but T is by now the vehicle's position; other
        // crew keep the look-at the manager computed.
        const bool gunner = soldier->Vehicle != nullptr && soldier->Vehicle->GetCrewRole(soldier) == kCrewRoleGunner;
        if (onFoot || gunner) {
            if (!alive) {
                L = T;
            } else if (posture == POSTURE_PRONE) {
                L = Vec3Add(T, FVEC3{0.0f, kProneLookHeight, 0.0f});
            } else {
                // An idle soldier keeps the held point, so small shifts of his position do not
                // shake the view. Standing at height 10, he gets an anchor at 175; crouched, at
                // about 115.
                if (reAnchor == 1 || !soldier->IsIdle()) {
                    const float height = posture == POSTURE_CROUCHED ? kCrouchAnchor : kStandAnchor;
                    heldLookAt = Vec3Add(T, FVEC3{0.0f, height, 0.0f});
                }
                L = heldLookAt;
            }
        }
        reAnchor = 0;
        const float pitch = soldier->TorsoRotation.x + soldier->DesiredHeadRotation.x;
        // Asks for a new anchor at the next evaluation. The pitch is compared with the last
        // accepted one, so slow turns add up: at 0.004 a call, the third call reaches 0.012 and
        // passes the 0.01 tolerance.
        if (std::fabs(lastHeadPitch - pitch) > kPitchTolerance || !soldier->Probe.IsOnGround()) {
            lastHeadPitch = pitch;
            reAnchor = 1;
        }
        if (soldier->IsOnLadder()) {
            L = Vec3Add(L, soldier->GetLadderCameraOffset());
            lookAt = L;
        }
    } else {
        reAnchor = 0;
    }

    CEnvInstance* const mountInstance = mountNow != nullptr ? mountNow->Instance : nullptr;
    const int mountCollidable = mountInstance != nullptr ? mountInstance->SetCollidable(0, 0) : 1;
    auto restore = [&]() {
        if (mountInstance != nullptr) mountInstance->SetCollidable(mountCollidable, 0);
        instance->SetCollidable(targetCollidable, 0);
    };
    Z = ZoneAfter(Z, T, L);

    // Look-at clearance.
    const bool lowSoldier = soldier != nullptr && (!alive || posture == POSTURE_PRONE);
    if (lowSoldier) {
        // A dead soldier's anchor goes straight up in world space; a living prone one's goes along
        // his own up axis, turned into world space.
        FVEC3 v{0.0f, kDeadLift, 0.0f};
        if (alive) instance->LocalToWorldVector(nullptr, FVEC3{0.0f, kProneLift, 0.0f}, v);
        _HITINFO hit;
        ++lastQueries.rays;
        if (g_pEnvironment != nullptr &&
            g_pEnvironment->CastRayThroughZones(Z, L, Vec3Add(L, v), hit, QUERYF_ZONED, nullptr) != 0) {
            CameraDebugText("Camera collided, moving away from plane...\n");
            FVEC3 normal = hit.plane.normal;
            if (hit.instance != nullptr) {
                // The normal comes in the space of the node that was hit; null stands for the
                // instance's own top object.
                const CEnvObject* node = hit.object == hit.instance->object ? nullptr : hit.object;
                hit.instance->LocalToWorldVector(node, hit.plane.normal, normal);
            }
            // The hit distance is a fraction of v. For a dead soldier under a level ceiling hit at
            // 0.4, the anchor rises 86 and is pushed back down 40, ending 46 above its start.
            v = Vec3Add(Vec3Scale(v, hit.distance), Vec3Scale(normal, kPushOff));
        }
        const FVEC3 from = L;
        L = Vec3Add(L, v);
        Z = ZoneAfter(Z, from, L);
    } else {
        if (soldier != nullptr && posture == POSTURE_CROUCHED) P.y -= kCrouchDrop;
        float ground = 0.0f;
        FVEC3 below;
        float distance = 0.0f;
        // The ground surface kept from an earlier evaluation is tried first; a ray is cast only
        // when it no longer lies below the anchor.
        if (groundContact.ProbeDown(L, below, distance) != 0) {
            ground = below.y;
        } else if (g_pEnvironment != nullptr) {
            if (Z != nullptr && Z->zone != nullptr && Z->zone->octree != nullptr) Z->zone->octree->NudgePointOffCellEdge(L);
            const float bottom = g_pEnvironment->GetWorldMin().y;
            _HITINFO hit;
            ++lastQueries.rays;
            if (g_pEnvironment->CastRayThroughZones(Z, L, FVEC3{L.x, bottom, L.z}, hit, QUERYF_ZONED, nullptr) != 0) {
                groundContact.SetFromHit(hit);
                ground = hit.GetWorldPoint().y;
            } else {
                // Nothing below counts as ground at the world's lowest height, and the stored
                // contact is dropped so that it is not tried again.
                ground = bottom;
                groundContact.Clear();
            }
        } else {
            // Puts the ground exactly the minimum below, so the anchor is not raised.
            ground = L.y - kMinAboveGround;
        }
        const bool onBike = soldier != nullptr && mountNow != nullptr && mountNow->IsMotorbike();
        if (!onBike && L.y - ground < kMinAboveGround) {
            const FVEC3 from = L;
            // With ground at 100 and the anchor at 130, the anchor goes to 150. Motorbike riders
            // are exempt.
            L.y = ground + kMinAboveGround;
            Z = ZoneAfter(Z, from, L);
        }
    }

    // With the camera on its anchor there is no direction to work with, so the manager's position
    // stands.
    if (P.x == L.x && P.y == L.y && P.z == L.z) {
        lastLookAt = L;
        restore();
        return 1;
    }

    if (mountNow != nullptr && mountNow->IsMotorbike() && mountNow->GetSpeed() > 0.0f) {
        P.y = lookAt.y + mountNow->CameraOffset.y;
    }

    // Elevation smoothing: only the camera's height follows the ring's average angle.
    const FVEC3 d = Vec3Sub(P, L);
    const float dist = Vec3Length(d);
    // The clamp below keeps rounding from pushing this ratio outside the range of acos. The angle
    // is measured from straight up, so a level camera gives about 1.57.
    const float s = dist > 0.0f ? d.y / dist : d.y;
    float a = std::acos(std::clamp(s, -1.0f, 1.0f));
    if (smoothingReset == 1) {
        smoothingReset = 0;
        // Filling all sixteen entries makes the average equal the current angle, so the camera
        // does not drift in from an old view.
        std::fill(std::begin(elevationRing), std::end(elevationRing), a);
    } else {
        elevationRing[elevationIndex] = a;
        elevationIndex = (elevationIndex + 1) % 16;
        float sum = 0.0f;
        for (float entry : elevationRing) sum += entry;
        a = sum * 0.0625f;
    }
    // With fifteen level entries in the ring and a new offset of (0, 60, 80), the average angle is
    // about 1.53 and the camera rises about 4 instead of 60; x and z follow at once.
    P = FVEC3{L.x + d.x, L.y + std::cos(a) * dist, L.z + d.z};
    FVEC3 o = Vec3Sub(P, L);

    // The peek shift moves the anchor and the camera alike.
    if (soldier != nullptr && !IsZero(peekOffset) && g_pEnvironment != nullptr) {
        FVEC3 w;
        instance->LocalToWorldVector(nullptr, peekOffset, w);
        BSPHERE sphere;
        sphere.centre = L;
        sphere.radius = kPeekRadius;
        ++lastQueries.sphereMoves;
        // The sphere's centre is moved in place and stops where the way is blocked, so E is the
        // point really reached.
        g_pEnvironment->MoveSphere(Z, sphere, w, 0, kPeekQueryFlags, nullptr);
        const FVEC3 E = sphere.centre;
        const FVEC3 e = Vec3Sub(E, L);
        const float len = Vec3Length(e);
        const FVEC3 u = len > 0.0f ? Vec3Scale(e, 1.0f / len) : e;
        // Of a free way of 60 the anchor takes 45, staying 15 short of the point reached; a way of
        // 15 or less gives no shift. The offset o is unchanged, so the camera moves along with L.
        const float k = len - kPeekBackOff;
        if (k > 0.0f) {
            lookAt = Vec3Add(lookAt, Vec3Scale(u, k));
            position = Vec3Add(position, Vec3Scale(u, k));
            const FVEC3 from = L;
            L = Vec3Sub(E, Vec3Scale(u, kPeekBackOff));
            Z = ZoneAfter(Z, from, L);
        }
    }

    // The obstacle clip shortens the offset to the free part of the way from the anchor.
    if (g_pEnvironment != nullptr) {
        ++lastQueries.clips;
        if (mountNow == nullptr) g_pEnvironment->PushCameraSphere(Z, L, o, instance);
        else g_pEnvironment->SweepCameraSphere(Z, instance, L, o);
    }

    if (soldier != nullptr && posture == POSTURE_CROUCHED) {
        const float over = Vec3Length(o) - kCrouchMinimum;
        if (over < 0.0f) {
            CameraDebugText("Crouch camera overshoot, moving above head 0.1f\n");
            // The shortfall is negative, so this raises the anchor: an offset clipped to 12 lifts
            // it by 8, and the camera with it.
            L.y -= over;
        }
    }

    FVEC3 C = Vec3Add(L, o);
    if (g_pEnvironment != nullptr && mountNow == nullptr) {
        C = g_pEnvironment->CameraClearOfFigures(Z, L, C, lookAt, instance);
        // A man between the camera and the player is left undrawn rather than the camera moved
        // in front of him: the view, and the moves and aim taken from it, stay as they are.
        g_pEnvironment->ScreenFiguresBefore(viewport, Z, C, L, instance);
    }
    lastLookAt = L;
    // Comes after the last sphere and figure query, which still need the target and mount out of
    // the way.
    restore();
    Z = ZoneAfter(Z, L, C);
    if (g_pCameraManager != nullptr) {
        g_pCameraManager->SetCameraPosition(C, camera);
        g_pCameraManager->SetCameraZone(Z, camera);
    }
    // The camera has been placed directly above; the manager's own copy is set to the same point
    // so the two agree.
    position = C;
    return 1;
}
