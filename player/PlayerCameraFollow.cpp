// The follow views: the chase behind a soldier (tilted with his head, turned for the back peek),
// behind the vehicle he drives, rides or mans (swung with the steering or the gun), behind any
// other object, and the slow circle around a dead player's body. The manager computes the camera
// from what is handed over here, later in the frame, through the constraint.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "media/anim/AnimInstance.h"
#include "media/camera/CameraManager.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "player/PlayerCamera.h"
#include "player/PlayerCameraDebug.h"
#include "render/Primitives.h"
#include "shell/GamePause.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"

namespace playerfollow {

constexpr float kPi = 3.14159265f;
constexpr float kDegreesToRadians = 2.0f * kPi / 360.0f;
constexpr float kMaxSlew = 0.5235988f;  // 30 degrees
constexpr uint32_t kOrbitPeriodMs = 7200;

// The top of the instance's model (the maximum y of its bounds); 0 without a model.
float ModelTop(const CEnvInstance* instance) {
    if (instance == nullptr || instance->object == nullptr) return 0.0f;
    return instance->object->GetBounds().maximum.y;
}

// Turns (x, z) by the angle a: x' = x cos a - z sin a, z' = z cos a + x sin a.
void TurnXZ(FVEC3& v, float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float x = v.x * c - v.z * s;
    const float z = v.z * c + v.x * s;
    v.x = x;
    v.z = z;
}

}  // namespace playerfollow

// Chooses the view by target: a soldier goes to FollowMount or FollowOnFoot, anything else uses
// view record 0, with a vehicle's own offsets and smoothing in its place. Both helpers use the
// manager unchecked, so the null test must stay ahead of them.
void CPlayerCamera::UpdateFollowView() {
    CCameraManager* const manager = g_pCameraManager;
    if (target == nullptr || manager == nullptr) return;
    const intptr_t self = reinterpret_cast<intptr_t>(this);

    if (CHLOGrunt* const soldier = AsGrunt(target)) {
        if (peekState == PEEK_BACK && !soldier->CanPeek(PEEK_BACK)) {
            SetPeek(PEEK_NONE);
            return;
        }
        CHLOVehicle* mountVehicle = nullptr;
        // A gunner gets no mount from Vehicle, so he is followed on foot unless BoardingVehicle is
        // set; from here, FollowMount meets the gunner role only when both pointers name the same
        // vehicle.
        if (soldier->Vehicle != nullptr && soldier->Vehicle->GetCrewRole(soldier) != kCrewRoleGunner) mountVehicle = soldier->Vehicle;
        else if (soldier->BoardingVehicle != nullptr) mountVehicle = soldier->BoardingVehicle;
        // Any nonzero deathOrbit bypasses the mount, but FollowOnFoot circles only for the value
        // 1.
        if (mountVehicle != nullptr && deathOrbit == 0) FollowMount(soldier, mountVehicle);
        else FollowOnFoot(soldier);
        return;
    }

    FVEC3 position = viewRecords[0].positionOffset;
    FVEC3 look = viewRecords[0].lookAtOffset;
    int32_t smoothing = viewRecords[0].smoothing;
    if (const CHLOVehicle* const vehicle = dynamic_cast<const CHLOVehicle*>(target)) {
        const float h = playerfollow::ModelTop(target->Instance);
        // Vehicle offsets are measured from the top of the model: an offset y of 50 on a model
        // with its top at 120 gives 170.
        position = FVEC3{vehicle->CameraOffset.x, vehicle->CameraOffset.y + h, vehicle->CameraOffset.z};
        look = FVEC3{vehicle->CameraTarget.x, vehicle->CameraTarget.y + h, vehicle->CameraTarget.z};
        smoothing = vehicle->CameraMode;
    }
    manager->SetChaseOffset(position, camera);
    manager->SetLookOffset(look, camera);
    manager->SetViewportSmoothing(viewport, smoothing);
    manager->SetChaseCallback(&CPlayerCamera::ConstraintCallback, self, camera);
    SetChaseFrame(nullptr);
}

// Follows the mount with its own offsets, raised by the model height and, for a driver or gunner,
// turned about the vertical axis. Other roles keep the offset unturned.
void CPlayerCamera::FollowMount(CHLOGrunt* soldier, CHLOVehicle* mountVehicle) {
    CCameraManager* const manager = g_pCameraManager;
    CEnvInstance* const instance = mountVehicle->Instance;
    if (manager->GetChaseObject(camera) != instance) {
        manager->SetChaseObject(instance, camera);
        manager->ResetViewportBlend(viewport);
        manager->SetSnap();
    }
    const float h = playerfollow::ModelTop(instance);
    FVEC3 offset = mountVehicle->CameraOffset;
    int32_t seat = 0;
    // A soldier who is still boarding this vehicle is not asked for a role, so neither turning
    // branch applies to him.
    const int32_t role = soldier->Vehicle == mountVehicle ? mountVehicle->GetCrewRole(soldier, &seat) : kCrewRoleNotAboard;
    if (role == kCrewRoleDriver) {
        // The lean is subtracted on each call, not scaled by frame time, so without the pause test
        // slew would go on building up to the limit in a paused game.
        if (mountVehicle->IsMotorbike() && !isGamePaused()) {
            slew -= mountVehicle->GetBikeLean() * playerfollow::kDegreesToRadians;
        }
        // The step is pi / 4 radians per unit of frame time: a GameFrameTime of 0.02 allows about
        // 0.0157 radians, or 0.9 degrees.
        const float step = GameFrameTime() * playerfollow::kPi / 4.0f;
        slew = ApproachAngle(slew, mountVehicle->GetCameraSlewTarget(), step, 0.0f, 0);
        // Clamping comes after both the lean and the approach, so the stored slew, from which the
        // next call starts, stays within 30 degrees either way.
        if (slew > playerfollow::kMaxSlew) slew = playerfollow::kMaxSlew;
        if (slew < -playerfollow::kMaxSlew) slew = -playerfollow::kMaxSlew;
        if (slew != 0.0f) {
            CameraDebugText("CameraSlew: %0.2f", slew);
            // With slew at the 30 degree limit, an (x, z) offset of (0, -300) becomes about (-150,
            // -260): the direction changes, the distance does not.
            playerfollow::TurnXZ(offset, -slew);
        }
    } else if (role == kCrewRoleGunner) {
        float gunYaw = 0.0f;
        mountVehicle->GetGunForRole(seat, &gunYaw);
        playerfollow::TurnXZ(offset, -gunYaw * playerfollow::kDegreesToRadians);
    }
    manager->SetChaseOffset(FVEC3{offset.x, offset.y + h, offset.z}, camera);
    const FVEC3& look = mountVehicle->CameraTarget;
    manager->SetLookOffset(FVEC3{look.x, look.y + h, look.z}, camera);
    manager->SetViewportSmoothing(viewport, mountVehicle->CameraMode);
    manager->SetChaseCallback(&CPlayerCamera::ConstraintCallback, reinterpret_cast<intptr_t>(this), camera);
    SetChaseFrame(nullptr);
}

// Takes one of three paths: an idle soldier keeps the view already handed over, the death orbit
// circles his position, and otherwise viewFrame is rebuilt from his pitch, heading and anchor
// joint.
void CPlayerCamera::FollowOnFoot(CHLOGrunt* soldier) {
    CCameraManager* const manager = g_pCameraManager;
    CEnvInstance* const instance = soldier->Instance;
    if (manager->GetChaseObject(camera) != instance) {
        // The flag is what permits the cast to CAnimInstance. The skeleton is evaluated on the
        // switch because the anchor joint is read from it further down.
        if (instance != nullptr && (instance->stateFlags & INSTS_ANIMATED) != 0) {
            static_cast<CAnimInstance*>(instance)->EvaluateSkeleton(1);
        }
        manager->SetChaseObject(instance, camera);
        manager->ResetViewportBlend(viewport);
        manager->SetSnap();
    }
    const float headPitch = soldier->DesiredHeadRotation.x;
    CameraDebugText("Head Pitch: %0.1f\n", headPitch);
    // SetPeek sets reAnchor when a look back starts or ends, which forces the full path even for
    // an idle soldier; otherwise the new offsets would not reach the manager.
    if (reAnchor == 0 && soldier->IsIdle() && deathOrbit != 1) {
        manager->SetChaseCallback(&CPlayerCamera::ConstraintCallback, reinterpret_cast<intptr_t>(this), camera);
        return;
    }
    CameraDebugText("player camera not idle\n");
    FVEC3 soldierPosition;
    soldier->GetPosition(&soldierPosition);
    if (deathOrbit == 1) {
        // The phase is used as whole degrees, so a full turn takes 7200 ms, or 20 ms a degree.
        // Without a clock the angle stays 0.
        const uint32_t phase = g_pRealClock != nullptr ? g_pRealClock->GetPhase(playerfollow::kOrbitPeriodMs, 360) : 0;
        const float a = static_cast<float>(phase) * playerfollow::kDegreesToRadians;
        // The radius is 250 and the height swings from -25 to 225: 90 degrees gives (250, 225, 0)
        // and 270 degrees gives (-250, -25, 0).
        const FVEC3 position{250.0f * std::sin(a), 125.0f * std::sin(a) + 100.0f, 250.0f * std::cos(a)};
        manager->SetChaseOffset(position, camera);
        manager->SetLookOffset(FVEC3{-0.1f * position.x, 40.0f, -0.1f * position.z}, camera);
        // The frame carries only a translation, so the circle does not turn with the body.
        viewFrame.Identity();
        viewFrame.SetTranslation(soldierPosition);
        SetChaseFrame(&viewFrame);
        return;
    }
    const PlayerViewRecord& record = viewRecords[1];
    FVEC3 position = record.positionOffset;
    FVEC3 look = record.lookAtOffset;
    if (peekState == PEEK_BACK) {
        // The look back moves the camera to the soldier's other side, lower and further out: a
        // record offset of (0, 100, -200) becomes (25, 50, 300). The look point is mirrored to
        // match.
        position = FVEC3{25.0f, 0.5f * record.positionOffset.y, -1.5f * record.positionOffset.z};
        look = FVEC3{-record.lookAtOffset.x, record.lookAtOffset.y, -record.lookAtOffset.z};
    }
    manager->SetChaseOffset(position, camera);
    manager->SetLookOffset(look, camera);
    manager->SetViewportSmoothing(viewport, record.smoothing);
    const float pitch = headPitch + soldier->TorsoRotation.x;
    FVEC3 rotation;
    soldier->GetRotation(&rotation);
    // The soldier's position remains the anchor when the instance is not animated or the joint has
    // no matrix.
    FVEC3 anchor = soldierPosition;
    if (instance != nullptr && (instance->stateFlags & INSTS_ANIMATED) != 0) {
        if (const _MATRIX* joint = static_cast<CAnimInstance*>(instance)->GetJointMatrix(anchorJoint)) {
            joint->GetTranslation(anchor);
        }
    }
    // viewFrame is a reused member, so it must be cleared first or the rotations of earlier calls
    // would add up.
    viewFrame.Identity();
    viewFrame.RotateX(pitch);
    viewFrame.RotateY(180.0f - rotation.y);
    viewFrame.SetTranslation(anchor);
    CameraDebugText("Head/Torso Rot X %0.2f\n", pitch);
    SetChaseFrame(&viewFrame);
    manager->SetChaseCallback(&CPlayerCamera::ConstraintCallback, reinterpret_cast<intptr_t>(this), camera);
}
