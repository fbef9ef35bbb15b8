// The local player's head view: entering and leaving it, the zoom of a scoped weapon or the
// binoculars (with the fog pushed out at a long-range item's narrowest view), the sway of a
// scoped weapon with the soldier's breathing and fatigue, the radio's and the laser designator's
// reports, and the aim ray from the eyes.
#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/InputState.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/PlayerCameraDebug.h"
#include "player/WeaponSight.h"
#include "shell/StageSequencer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/Sky.h"

namespace headview {

constexpr float kZoomStep = 10.0f;
constexpr float kFogPush = 3000.0f;
constexpr float kNormalFov = 60.0f;
constexpr float kMousePitchPerDegree = 0.025f;
constexpr float kNoHit = 99900.0f;
constexpr float kPullBack = 2.0f;
constexpr int32_t kNoTarget = 0x7FFFFFFF;
constexpr uint32_t kPlainHold = 3000;
constexpr float kPlainAmplitude = 10.0f;
constexpr float kBaseAmplitude = 0.3f;
constexpr int32_t kItemRadio = 10;
constexpr int32_t kItemBinoculars = 16;
constexpr int32_t kItemDesignator = 18;
constexpr int32_t kLongRangeClass = 2;
constexpr int32_t kItemNightVision = 17;
constexpr float kNormalLook = 40.0f;
// Controls of the head view.
constexpr int32_t kControlHeadToggle = 17;
constexpr int32_t kControlZoomIn = 20;
constexpr int32_t kControlZoomOut = 21;
constexpr int32_t kControlZoomNext = 22;
constexpr int32_t kControlHeadYaw = 18;
constexpr int32_t kControlHeadPitch = 19;
// The head-view aim: degrees per second at the full view, on a training stage for a gun.
constexpr float kAimSpeed = 100.0f;
constexpr float kTrainingGunSpeed = 75.0f;
constexpr float kMouseAimScale = 5.0f;
// The view pitch stays short of straight up and down, where the view's yaw turns over.
constexpr float kPitchLimit = 89.0f;
constexpr float kGunAimRange = 5000.0f;
constexpr uint32_t kEnvCutSceneBit = 0x1;
constexpr int32_t kClassAntiTank = 5;
// The zoom sound: an event of the held weapon's bank, heard round the soldier.
constexpr int kZoomSound = 189;
constexpr float kZoomSoundRange = 1000.0f;
constexpr int kZoomSoundPriority = 7;
// Movement states that take the eyes away from the head view.
constexpr int32_t kHeadViewOffStates[] = {107, 163, 190, 201, 205, 343};

CSky* Sky() { return g_pEnvironment != nullptr ? g_pEnvironment->GetSky() : nullptr; }

// Both distances are worked out from the sky's defaults and not from the current ones, so pushing
// twice moves the fog no further than pushing once.
void PushFog(int push) {
    CSky* const sky = Sky();
    if (sky == nullptr) return;
    if (push) sky->SetFogDistances(sky->GetDefaultFogNear() + kFogPush, sky->GetDefaultFogFar() + kFogPush);
    else sky->RestoreFogDistances();
}

int32_t CameraId(const CLocalPlayer& player) { return player.camera != nullptr ? player.camera->camera : -1; }

// The eyes' camera is a free camera that looks at its target point: the point is put far along
// the look from the head, and the angles set at once for this frame's aim ray.
constexpr float kLookReach = 1000.0f;
void LookAlong(const CLocalPlayer& player, const FVEC3& angles) {
    if (g_pCameraManager == nullptr || player.camera == nullptr) return;
    FVEC3 head;
    player.camera->GetSmoothedHeadPosition(head);
    FVEC3 direction;
    AnglesToDirection(angles, direction);
    g_pCameraManager->SetTargetPosition(Vec3Add(head, Vec3Scale(direction, kLookReach)), player.camera->camera);
    g_pCameraManager->SetCameraAngles(angles, player.camera->camera);
}

float CameraFov(const CLocalPlayer& player) {
    return g_pCameraManager != nullptr ? g_pCameraManager->GetCameraFov(CameraId(player)) : kNormalFov;
}

void SetCameraFov(const CLocalPlayer& player, float fov) {
    if (g_pCameraManager != nullptr) g_pCameraManager->SetCameraFov(fov, CameraId(player));
}

bool CutScene() { return g_pEnvironment != nullptr && (g_pEnvironment->GetFlags() & kEnvCutSceneBit) != 0; }

// The shaping of an aim input: its size, squared when asked, and at most 1 for the mouse.
float Shaped(float value, bool squared, bool mouse) {
    // The sign is dropped here and the callers put it back. A squared mouse value of -0.5 gives
    // 0.25 and one of 3 gives 9, cut to 1; a pad value is not capped.
    float size = std::fabs(value);
    if (squared) size *= size;
    return mouse ? std::min(size, 1.0f) : size;
}

void PlayZoomSound(const CHLOGrunt* soldier) {
    CHLOInventory* const item = soldier != nullptr ? soldier->CurrentItem : nullptr;
    if (AsWeapon(item) == nullptr || item->SoundBank == nullptr || g_pSoundManager == nullptr) return;
    FVEC3 at;
    soldier->GetPosition(&at);
    g_pSoundManager->PlaySound3D(item->SoundBank, kZoomSound, &at, kZoomSoundRange, soldier->SoundKey, kZoomSoundPriority);
}

}  // namespace headview

// A held weapon with a field of view comes before the binoculars. With neither, the range stays as
// ZoomRange builds it, so callers get its defaults rather than an error.
CLocalPlayer::ZoomRange CLocalPlayer::GetZoomRange() const {
    ZoomRange range;
    const CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return range;
    const WeaponStat* const weapon = soldier->GetHeldWeaponStat();
    float narrowest = 0.0f;
    float widest = 0.0f;
    if (weapon != nullptr && weapon->fieldOfView != 0) {
        range = ZoomRange{static_cast<float>(weapon->minFOV), static_cast<float>(weapon->fieldOfView),
                          weapon->weaponClass == headview::kLongRangeClass ? 1 : 0};
    } else if (soldier->GetCurrentItemType() == headview::kItemBinoculars && soldier->GetBinocularZoom(&narrowest, &widest)) {
        range = ZoomRange{narrowest, widest, 1};
    }
    return range;
}

// Acts on one request per call: next wins over in, and in over out. Next walks inwards and wraps
// to the widest view, while in and out stop at the ends of the range.
void CLocalPlayer::UpdateZoom(int next, int zoomIn, int zoomOut) {
    using namespace headview;
    if (camera == nullptr || camera->mode != PLAYER_CAMERA_HEAD) return;
    const CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return;
    const ZoomRange range = GetZoomRange();
    const WeaponStat* const weapon = soldier->GetHeldWeaponStat();
    const bool zoomingItem = (weapon != nullptr && weapon->weaponClass == kLongRangeClass && weapon->fieldOfView != 0) ||
                             soldier->GetCurrentItemType() == kItemBinoculars;
    // A range whose narrowest view is wider than its widest is refused: the view keeps its zoom.
    if (!zoomingItem || range.narrowest > range.widest) return;
    const float before = CameraFov(*this);
    float fov = before;
    if (next) {
        // With a range of 10 to 30 the steps run 30, 20, 10 and back to 30. With 10 to 35 they run
        // 35, 25, 15 and back to 35, because 5 would be below the limit.
        fov -= kZoomStep;
        if (fov < range.narrowest) fov = range.widest;
        if (range.longRange) PushFog(fov == range.narrowest);
    } else if (zoomIn) {
        if (fov > range.narrowest) {
            // The last step is shortened to end on the limit: from 15 with a limit of 10 the view
            // goes to 10, not 5. The exact comparison below works because max returns the limit
            // itself.
            fov = std::max(fov - kZoomStep, range.narrowest);
            if (range.longRange && fov == range.narrowest) PushFog(1);
        }
    } else if (zoomOut) {
        if (fov < range.widest) {
            fov = std::min(fov + kZoomStep, range.widest);
            if (range.longRange) PushFog(0);
        }
    }
    // A press at the end of the range changes nothing, so it leaves zoomTime alone, though the
    // sound below is still asked for.
    if (fov != before) {
        zoomTime = GameMilliseconds();
        SetCameraFov(*this, fov);
        EventLogLine("camera", "viewport %d zoom %.0f", camera->viewport, fov);
    }
    if (next || zoomIn || zoomOut) PlayZoomSound(soldier);
}

// Turns this frame's input into view angles, then hands them to the gun or the head and to the
// camera. A gunner's yaw is kept in viewAngles.y, relative to the vehicle; on foot the yaw goes
// out through turn and yawRate, and the body's own facing supplies the direction.
void CLocalPlayer::UpdateHeadViewAim() {
    using namespace headview;
    CHLO* const unit = controlledUnit;
    if (unit == nullptr || camera == nullptr) return;
    CHLOUnit* const person = unit->IsUnit() ? static_cast<CHLOUnit*>(unit) : nullptr;
    CHLOGrunt* const soldier = AsGrunt(unit);
    // Scales the turning speed with the zoom: a field of view of 60 gives 0.5 and one of 12 gives
    // 0.1, so a narrow view turns more slowly and can be aimed finely.
    const float zoom = CameraFov(*this) * (1.0f / 60.0f) * 0.5f;
    const bool mouse = (controllerFlags & CONTROLLER_PAD) == 0;
    const bool cutScene = CutScene();
    float yaw = GetControlAxis(kControlHeadYaw, CONTROL_NONE);
    float pitch = GetControlAxis(kControlHeadPitch, CONTROL_NONE);
    if (mouse) {
        // A sensitivity of 0 or less in the settings reads as 1 rather than dividing by it.
        yaw = kMouseAimScale * static_cast<float>(g_Input.rawMouse.x) / std::max(mouseHorizontalSensitivity, 1.0f);
        pitch = kMouseAimScale * static_cast<float>(g_Input.rawMouse.y) / std::max(mouseVerticalSensitivity, 1.0f);
        if (mouseVerticalInvert == 1) pitch = -pitch;
    }
    if (cutScene) yaw = pitch = 0.0f;
    // The soldier turns by the yaw.
    turn = yaw;
    if (!mouse && mouseInvert) pitch = -pitch;

    // A gunner aims from his seat's gun; on foot the view carries over from the last frame.
    CHLOVehicle* const vehicle = soldier != nullptr ? soldier->Vehicle : nullptr;
    int32_t seat = 0;
    const bool gunner = vehicle != nullptr && vehicle->GetCrewRole(soldier, &seat) == kCrewRoleGunner;
    const int32_t gun = gunner ? vehicle->GetGunForRole(seat, nullptr) : -1;
    float speed = kAimSpeed;
    if (gunner) {
        FVEC3 aim;
        // The turret's angles hold yaw in x and pitch in z, while the view holds pitch in x and
        // yaw in y; SetWeaponAim below gets them swapped back. When the turret gives no angles,
        // the view carries over.
        if (vehicle->GetTurretAngles(gun, &aim)) viewAngles = FVEC3{aim.z, aim.x, 0.0f};
        if (g_stageSequencer.HasFlag(SF_TRAINING)) speed = kTrainingGunSpeed;
    }
    CameraDebugText("IVEC: %f, %f\n", yaw, pitch);
    const float frame = GameFrameTime();
    float yawSize = 0.0f;
    float pitchSize = 0.0f;
    yawRate = 0.0f;
    if (yaw != 0.0f) {
        // The mouse is squared only when its acceleration setting is 1. The pad is squared except
        // for a gunner on a training stage, whose slower speed marks the case; speed holds that
        // very constant, so the equality is exact.
        const bool squared = mouse ? mouseAcceleration == 1 : !(gunner && speed == kTrainingGunSpeed);
        yawSize = Shaped(yaw, squared, mouse);
        // The rate carries direction, frame time and zoom but not the size of the input. At a view
        // of 60 and a frame of 0.02 seconds it is 0.02 * 100 * 0.5, or 1 degree.
        yawRate = frame * (yaw > 0.0f ? 1.0f : -1.0f) * speed * zoom;
        if (gunner) viewAngles.y += yawRate * yawSize;
    }
    if (pitch != 0.0f) {
        pitchSize = Shaped(pitch, mouse ? mouseAcceleration == 1 : true, mouse);
        viewAngles.x += frame * (pitch > 0.0f ? pitchSize : -pitchSize) * speed * zoom;
        viewAngles.x = std::clamp(viewAngles.x, -kPitchLimit, kPitchLimit);
    }
    const float motion = std::max(yawSize, pitchSize);

    // A scoped rifle or launcher held to the eye sways with the breathing and fatigue.
    const WeaponStat* const weapon = soldier != nullptr ? soldier->GetHeldWeaponStat() : nullptr;
    if (soldier != nullptr && (soldier->IsInState(17) || soldier->UpperBodyState == 10 || soldier->UpperBodyState == 11) &&
        weapon != nullptr && (weapon->weaponClass == kLongRangeClass || weapon->weaponClass == kClassAntiTank)) {
        UpdateSway(motion);
    }
    if (cutScene) {
        // A scene with a primary target keeps the eyes on it.
        CHLO* const target = person != nullptr ? person->PrimaryTarget : nullptr;
        if (target != nullptr && g_pCameraManager != nullptr) {
            FVEC3 at;
            target->GetPosition(&at);
            g_pCameraManager->SetTargetPosition(at, camera->camera);
        }
        // Leaving here keeps the player's angles from steering the gun, the head or the eyes
        // during a scene.
        return;
    }
    if (gunner) {
        vehicle->SetWeaponAim(gun, FVEC3{viewAngles.y, 0.0f, viewAngles.x}, nullptr, kGunAimRange);
        FVEC3 facing;
        vehicle->GetRotation(&facing);
        // The turret's yaw is measured from the vehicle, so the vehicle's facing is added to get a
        // world angle for the camera.
        LookAlong(*this, FVEC3{viewAngles.x, facing.y + viewAngles.y, 0.0f});
        return;
    }
    if (person == nullptr) return;
    const FVEC3 look = Vec3Add(Vec3Add(viewAngles, person->BaseRotation), swayOffset);
    person->SetDesiredHeadRotation(&look);
    if (person->IsInState(19)) person->DesiredTorsoRotation = look;
    // The eyes look along the body's facing turned by the view and the sway.
    FVEC3 facing;
    unit->GetRotation(&facing);
    LookAlong(*this, FVEC3{viewAngles.x + swayOffset.x, facing.y + viewAngles.y + swayOffset.y, 0.0f});
}

// Moves swayOffset after a target that circles slowly, on a path that widens with fatigue. Fatigue
// is the share of the hold time still left until steadinessTime, a moment ahead of the clock that
// aiming pushes away and that the clock catches up with at rest.
void CLocalPlayer::UpdateSway(float motion) {
    using namespace headview;
    const CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    const float hold = soldier != nullptr ? soldier->ApplyExperienceModifier(8, static_cast<float>(kPlainHold))
                                          : static_cast<float>(kPlainHold);
    const float amplitudeBase = soldier != nullptr ? soldier->ApplyExperienceModifier(7, kPlainAmplitude) : kPlainAmplitude;
    const uint32_t now = GameMilliseconds();
    // Unsigned subtraction gives the right gap even when the millisecond clock wraps.
    // EnterHeadView sets swayTime, so the time before entry is not counted.
    const uint32_t dt = now - swayTime;
    swayTime = now;
    if (hold > 0.0f) {
        // With a hold of 3000, a gap of 20 milliseconds and a motion of 0.5 this adds 3000 * 20 *
        // 0.5 * 0.002, or 60 milliseconds: more than the 20 that passed, so fatigue grows. With no
        // motion it adds nothing and fatigue wears off.
        const double grown = std::trunc(static_cast<double>(hold) * dt * std::clamp(motion, 0.0f, 1.0f) * 0.002);
        // The sum is made in 64 bits because EnterHeadView starts steadinessTime at the largest
        // 32-bit value, and a 32-bit sum would wrap to a small time.
        uint64_t steady = static_cast<uint64_t>(steadinessTime) + static_cast<uint64_t>(std::max(grown, 0.0));
        // Keeps the time between now and one full hold ahead, so the subtraction below cannot go
        // under zero.
        steady = std::clamp<uint64_t>(steady, now, static_cast<uint64_t>(now) + static_cast<uint64_t>(hold));
        steadinessTime = static_cast<uint32_t>(steady);
    }
    const float fatigue = hold > 0.0f ? std::clamp(static_cast<float>(steadinessTime - now) / hold, 0.0f, 1.0f) : 0.0f;
    const float baseAmplitude = soldier != nullptr ? soldier->ApplyExperienceModifier(7, kBaseAmplitude) : kBaseAmplitude;
    // With the plain values and 1500 of 3000 milliseconds left, fatigue is 0.5 and the amplitude
    // is 0.3 + 0.5 * 10, or 5.3. A rested soldier still sways by 0.3.
    const float amplitude = baseAmplitude + fatigue * amplitudeBase;
    const float frame = GameFrameTime();
    swayPhase += frame * kPi / 2.0f;
    if (swayPhase >= 2.0f * kPi) swayPhase -= 2.0f * kPi;
    FVEC3 direction = Vec3Normalize(FVEC3{std::sin(swayPhase), std::cos(swayPhase), 0.0f});
    // Yaw gets a third of the pitch's swing, so the aim traces a tall, narrow oval.
    direction.y *= 1.0f / 3.0f;
    const FVEC3 target = Vec3Scale(direction, amplitude);
    // A damped spring: the pull grows with the distance from the target, and the factor 2 on the
    // velocity is the critical damping for a spring of strength 1, so the offset settles without
    // swinging to and fro.
    const FVEC3 acceleration = Vec3Sub(Vec3Sub(target, swayOffset), Vec3Scale(swayVelocity, 2.0f));
    swayVelocity = Vec3Add(swayVelocity, Vec3Scale(acceleration, frame));
    swayOffset = Vec3Add(swayOffset, Vec3Scale(swayVelocity, frame));
}

int CLocalPlayer::HeadViewForcedOff() const {
    const CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return 0;
    // A soldier on the move, falling or in a state that takes the view away leaves the head view.
    if (soldier->MustLeaveHeadView() != 0) return 1;
    if (soldier->Vehicle != nullptr && soldier->Vehicle->GetCrewRole(soldier) != kCrewRoleGunner) return 1;
    for (int32_t state : headview::kHeadViewOffStates) {
        if (soldier->MovementState == state) return 1;
    }
    return soldier->IsStrangling() ? 1 : 0;
}

void CLocalPlayer::EnterHeadView() {
    using namespace headview;
    if (camera == nullptr || controlledUnit == nullptr) return;
    // A passenger (riding without the gun) sees no head view.
    if (HeadViewForcedOff()) return;
    controlledUnit->GetPosition(&headEntryPosition);
    camera->SetMode(PLAYER_CAMERA_HEAD);
    headEntryTime = GameMilliseconds();
    idleState = 1;
    if (controlledUnit->Instance != nullptr) controlledUnit->Instance->SetCollidable(0, 0);
    // UpdateSway cuts this to one full hold ahead, so the first scoped look starts at the widest
    // sway and settles from there.
    steadinessTime = 0xFFFFFFFFu;
    swayTime = headEntryTime;
    if (const CHLOGrunt* const soldier = AsGrunt(controlledUnit)) {
        const WeaponStat* const weapon = soldier->GetHeldWeaponStat();
        float narrowest = 0.0f;
        float widest = 0.0f;
        if (weapon != nullptr && weapon->fieldOfView != 0) SetCameraFov(*this, weapon->fieldOfView);
        else if (soldier->GetCurrentItemType() == kItemBinoculars && soldier->GetBinocularZoom(&narrowest, &widest))
            SetCameraFov(*this, widest);
    }
}

// Puts back what EnterHeadView and the zoom changed: camera mode, collision, field of view and
// fog. It does not test the mode itself, so callers first make sure the head view is on; otherwise
// previousMode would be applied at the wrong time.
void CLocalPlayer::RestoreNormalView(int retarget) {
    using namespace headview;
    if (camera != nullptr) camera->SetMode(camera->previousMode);
    idleState = 0;
    // All zeros stands for no aim point, as UpdateAimRay leaves it outside the head view, and then
    // the sight is not given one.
    if (aimPoint.x != 0.0f || aimPoint.y != 0.0f || aimPoint.z != 0.0f) setSightAimPoint(aimPoint);
    if (controlledUnit != nullptr && controlledUnit->Instance != nullptr) controlledUnit->Instance->SetCollidable(1, 0);
    if (retarget && camera != nullptr) camera->SetTarget(controlledUnit);
    SetCameraFov(*this, kNormalFov);
    PushFog(0);
    // The aim keeps pointing at the same height.
    aimPitch = viewAngles.x * kMousePitchPerDegree;
    // Cleared only after the pitch was carried over: 20 degrees * 0.025 gives an aimPitch of 0.5,
    // which UpdateView multiplies by 40 to get 20 degrees again.
    viewAngles = FVEC3{};
}

// Drops the request as well; a request left at 1 would make UpdateView enter the head view again
// on a later frame.
void CLocalPlayer::LeaveHeadView() {
    if (camera == nullptr || camera->mode != PLAYER_CAMERA_HEAD) return;
    headViewRequest = 0;
    RestoreNormalView(1);
}

void CLocalPlayer::OnItemChanged() {
    if (camera == nullptr || camera->mode != PLAYER_CAMERA_HEAD) return;
    zoomTime = GameMilliseconds();
    headview::SetCameraFov(*this, GetZoomRange().widest);
}

// Once itemUsed is set, later calls return at once until it is cleared, so holding the item in use
// does not repeat the report. UpdateView calls this before UpdateAimRay, so the aim it reports is
// the one found on an earlier frame.
void CLocalPlayer::UseHeadViewItem() {
    using namespace headview;
    const CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr || itemUsed != 0) return;
    const int32_t type = soldier->GetCurrentItemType();
    const int32_t target = aimTarget != nullptr ? aimTarget->ID : kNoTarget;
    if (type == kItemRadio) {
        // Word 0 is the target's ID, words 1 to 3 are the hit position, and word 4 tells whether
        // there was a hit, since the position alone cannot show a miss.
        LevelEventBlock block(16);
        block[0] = target;
        block.SetFloat(1, aimHitPosition.x);
        block.SetFloat(2, aimHitPosition.y);
        block.SetFloat(3, aimHitPosition.z);
        block[4] = aimDistance < kNoHit ? 1 : 0;
        block.Send();
        itemUsed = 1;
    } else if (type == kItemDesignator) {
        TellLevel(17, {target});
        itemUsed = 1;
    }
}

void CLocalPlayer::UpdateAimRay() {
    using namespace headview;
    CHLO* const unit = controlledUnit;
    if (unit == nullptr || camera == nullptr || camera->mode != PLAYER_CAMERA_HEAD || g_pCameraManager == nullptr) {
        aimPoint = FVEC3{};
        groundAimPoint = FVEC3{};
        clearSight();
        return;
    }
    const FVEC3 start = g_pCameraManager->GetCameraPosition(camera->camera);
    FVEC3 direction;
    AnglesToDirection(g_pCameraManager->GetCameraAngles(camera->camera), direction);
    // Set before the early returns, so a frame without a sky, a fog distance or a hit reports no
    // target.
    aimTarget = nullptr;
    aimDistance = kNoHit;
    CSky* const sky = Sky();
    const float far = sky != nullptr ? sky->GetFogFar() : 0.0f;
    if (g_pEnvironment == nullptr || far <= 0.0f) return;
    const FVEC3 end = Vec3Add(start, Vec3Scale(direction, far));
    FVEC3 at;
    unit->GetPosition(&at);
    CEnvInstance* root = unit->Instance != nullptr ? unit->Instance->GetRoot() : nullptr;
    // The eyes can be in another zone than the body, so the ray's first zone is found by moving
    // from the body's position to the eyes.
    CEnvInstance* const zone = g_pEnvironment->GetZoneAfterMove(root, at, start);
    // The ray starts in the soldier's own body, which it could otherwise meet first. The earlier
    // setting is kept and put back rather than set to 1, because the head view keeps the body's
    // collision off.
    const int wasCollidable = unit->Instance != nullptr ? unit->Instance->SetCollidable(0, 0) : 1;
    _HITINFO hit;
    const int found = g_pEnvironment->CastRayThroughZones(zone, start, end, hit, 0x802, nullptr);
    if (unit->Instance != nullptr) unit->Instance->SetCollidable(wasCollidable, 0);
    if (!found) return;
    const FVEC3 point = hit.GetWorldPoint();
    aimHitPosition = point;
    aimTarget = hit.owner;
    aimDistance = Vec3Length(Vec3Sub(point, start));
    // Two units short of the surface, so a hit 50 away gives a point 48 from the eyes, in front of
    // what was hit.
    aimPoint = Vec3Sub(point, Vec3Scale(direction, kPullBack));
}

void CLocalPlayer::UpdateView() {
    using namespace headview;
    CHLO* const unit = controlledUnit;
    CHLOUnit* const person = dynamic_cast<CHLOUnit*>(unit);
    if (unit == nullptr || (person != nullptr && person->Life <= 0.0f)) return;
    CHLOGrunt* const soldier = AsGrunt(unit);
    // The head toggle, then what forces the request off.
    if (active && (GetControlState(kControlHeadToggle) & CONTROL_PRESSED) != 0) headViewRequest = headViewRequest ? 0 : 1;
    // The soldier's own test comes first: moving, falling or busy, he may not look through his eyes.
    const bool soldierRefuses = soldier != nullptr && soldier->MustLeaveHeadView() != 0;
    if (soldierRefuses || HeadViewForcedOff()) headViewRequest = 0;
    const int wheel = g_Input.rawMouse.z;
    // The zoom sees the camera mode from before this frame's switch, so a press on the frame that
    // enters the head view does nothing.
    UpdateZoom((GetControlState(kControlZoomNext) & CONTROL_PRESSED) != 0,
               (GetControlState(kControlZoomIn) & CONTROL_PRESSED) != 0 || wheel > 0,
               (GetControlState(kControlZoomOut) & CONTROL_PRESSED) != 0 || wheel < 0);
    const int32_t item = soldier != nullptr ? soldier->GetCurrentItemType() : -1;
    // Binoculars or night vision in use hold the head view without the toggle. With no soldier the
    // item is -1, so the call through soldier is not reached.
    const bool lookingItem = (item == kItemBinoculars || item == kItemNightVision) && soldier->IsCurrentItemInUse();
    const bool wanted = (headViewRequest == 1 || lookingItem) && !soldierRefuses && !HeadViewForcedOff();
    const int32_t mode = camera != nullptr ? camera->mode : 0;
    if (mode == PLAYER_CAMERA_FOLLOW && wanted) {
        EnterHeadView();
    } else if (mode == PLAYER_CAMERA_HEAD) {
        if (wanted) {
            UpdateHeadViewAim();
            if (soldier != nullptr && soldier->IsCurrentItemInUse()) UseHeadViewItem();
        } else {
            RestoreNormalView(1);
        }
    } else if (person != nullptr) {
        // The normal view: the aim turns the head.
        const FVEC3 look{aimPitch * kNormalLook + person->BaseRotation.x, aimYaw * kNormalLook + person->BaseRotation.y,
                         person->BaseRotation.z};
        person->SetDesiredHeadRotation(&look);
    }
    // Comes last because it reads the camera angles that the aim has just set; placed earlier, the
    // ray would lag a frame behind the view.
    UpdateAimRay();
}

