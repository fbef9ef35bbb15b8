// Firing a vehicle's guns: where a gun's shot leaves and which way it goes (the mount connector of
// the model, or the turret's angles on a model without one), firing a weapon object with the
// vehicle as holder, the targeting bookkeeping that pulls a trigger while the primary target is in
// full view, aiming at that target, stopping, and the guns of the frame (crewed guns on the
// ground, the first multi-round gun of an aircraft).
#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "media/anim/AnimInstance.h"
#include "objects/Building.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"

namespace hlovehicleguns {

// Only a fire mode of a single shot keeps a vehicle's pulled trigger from being pulled again.
constexpr int32_t kSingleShotModeA = 1;
constexpr int32_t kSingleShotModeB = 256;
// Beyond the vehicle's bounding sphere, so a shot without a mount never starts inside the hull.
constexpr float kShotClearance = 10.0f;
// A crewed gun fires once its turret is this near the wanted angles.
constexpr float kOnTargetDegrees = 2.0f;
constexpr float kAimRange = 10000.0f;

float Wrap180(float degrees)
{
    const float wrapped = WrapAngle(degrees);
    return wrapped > 180.0f ? wrapped - 360.0f : wrapped;
}

CAnimInstance* AnimatedInstance(CEnvInstance* instance)
{
    if (instance == nullptr || (instance->stateFlags & INSTS_ANIMATED) == 0) return nullptr;
    return static_cast<CAnimInstance*>(instance);
}

// A unit that has died, or a building brought down: no more shots at it.
bool IsDeadTarget(const CHLO* target)
{
    if (target == nullptr) return false;
    if (target->IsUnit()) return static_cast<const CHLOUnit*>(target)->Life <= 0.0f;
    if (target->Type == HLOT_BUILDING) return static_cast<const CHLOBuilding*>(target)->Life <= 0.0f;
    return false;
}

}  // namespace hlovehicleguns

using namespace hlovehicleguns;

int CHLOVehicle::WeaponFiresFromVehicle(const CHLO* weapon)
{
    const CHLOWeapon* w = AsWeapon(weapon);
    // An empty gun fires nothing: only the other side's guns are refilled as they run dry.
    if (w == nullptr || w->triggerPressed == 0 || w->quantity == 0) return 0;
    switch (CHLOInventory::WeaponClassOf(static_cast<const CHLOInventory*>(w))) {
    case WEAPON_ASSAULT_RIFLE:
    case WEAPON_SUB_MACHINE_GUN:
    case WEAPON_SNIPER_RIFLE:
    case WEAPON_PISTOL:
    case WEAPON_MACHINE_GUN:
    case WEAPON_ANTI_TANK:
    case WEAPON_GRENADE_LAUNCHER:
    case WEAPON_SHOTGUN:
    case WEAPON_GRENADE_LAUNCH_RIFLE: return 1;
    default: return 0;
    }
}

int CHLOVehicle::GetWeaponAngles(int32_t i, FVEC3* out) const
{
    const CHLOWeapon* weapon = AsWeapon(GetWeapon(i));
    const WeaponStat* stat = weapon != nullptr ? weapon->GetWeaponStat() : nullptr;
    CAnimInstance* anim = AnimatedInstance(Instance);
    if (out == nullptr || stat == nullptr || anim == nullptr) return 0;
    const int connector = anim->FindConnector(stat->holdNodeHash);
    if (connector < 0 || anim->GetConnectorAttachment(connector) == nullptr) return 0;
    const _MATRIX* matrix = anim->CalcConnectorMatrix(connector);
    if (matrix == nullptr) return 0;
    matrix->Decompose(nullptr, out, nullptr, nullptr, nullptr);
    return 1;
}

const _MATRIX* CHLOVehicle::GetMountPoint(const CHLO* weapon, int32_t point, FVEC3* out) const
{
    const CHLOWeapon* w = AsWeapon(weapon);
    const WeaponStat* stat = w != nullptr ? w->GetWeaponStat() : nullptr;
    CAnimInstance* anim = AnimatedInstance(Instance);
    if (out == nullptr || stat == nullptr || anim == nullptr) return nullptr;
    const int connector = anim->FindConnector(stat->holdNodeHash);
    const CEnvObject* attached = connector >= 0 ? anim->GetConnectorAttachment(connector) : nullptr;
    if (attached == nullptr) return nullptr;
    FVEC3 local;
    if (attached->GetConnectorPoint(point, local) == 0) return nullptr;
    const _MATRIX* matrix = anim->CalcConnectorMatrix(connector);
    if (matrix == nullptr) return nullptr;
    matrix->TransformPoint(local, *out);
    return matrix;
}

void CHLOVehicle::GetShotDirection(int32_t i, float* elevation, float* yaw) const
{
    if (elevation == nullptr || yaw == nullptr) return;
    FVEC3 angles;
    if (GetWeaponAngles(i, &angles) != 0) {
        *elevation = -Wrap180(angles.x);
        *yaw = angles.y;
        return;
    }
    // A model without the mount: the heading turned by the turret's current angles.
    FVEC3 rotation;
    GetRotation(&rotation);
    FVEC3 turret{};
    GetTurretAngles(i, &turret);
    *elevation = -Wrap180(rotation.x + turret.z);
    *yaw = WrapAngle(rotation.y + turret.x);
}

void CHLOVehicle::GetShotStart(int32_t i, FVEC3* out) const
{
    if (out == nullptr) return;
    if (GetMountPoint(GetWeapon(i), 0, out) != nullptr) return;
    float elevation = 0.0f;
    float yaw = 0.0f;
    GetShotDirection(i, &elevation, &yaw);
    FVEC3 centre;
    GetPosition(&centre);
    float reach = 0.0f;
    if (Instance != nullptr) {
        const FVEC4& sphere = Instance->GetWorldSphere();
        centre = FVEC3{sphere.x, sphere.y, sphere.z};
        reach = sphere.w;
    }
    FVEC3 direction;
    AnglesToDirection(FVEC3{-elevation, yaw, 0.0f}, direction);
    *out = Vec3Add(centre, Vec3Scale(direction, reach + kShotClearance));
}

void CHLOVehicle::GetWeaponPosition(int32_t i, FVEC3* out) const
{
    if (out == nullptr) return;
    const CHLOWeapon* weapon = AsWeapon(GetWeapon(i));
    const WeaponStat* stat = weapon != nullptr ? weapon->GetWeaponStat() : nullptr;
    CAnimInstance* anim = AnimatedInstance(Instance);
    const int connector = stat != nullptr && anim != nullptr ? anim->FindConnector(stat->holdNodeHash) : -1;
    const _MATRIX* matrix = connector >= 0 ? anim->CalcConnectorMatrix(connector) : nullptr;
    if (matrix != nullptr) {
        matrix->GetTranslation(*out);
        return;
    }
    GetShotStart(i, out);
}

int CHLOVehicle::FireWeapon(CHLO* weapon, CHLO* target)
{
    CHLOWeapon* w = AsWeapon(weapon);
    if (w == nullptr || WeaponFiresFromVehicle(w) == 0) return 0;
    const WeaponStat* stat = w->GetWeaponStat();
    int fired = 0;
    if (stat != nullptr && stat->movementModel == 2) {
        fired = CHLOWeapon::Fire(this, w, nullptr, 0, target);
    } else if (target != nullptr) {
        FVEC3 at;
        target->GetPosition(&at);
        fired = CHLOWeapon::Fire(this, w, &at, 0, nullptr);
    } else {
        fired = CHLOWeapon::Fire(this, w, nullptr, 0, nullptr);
    }
    GunShotsFired += fired != 0 ? 1u : 0u;
    return fired;
}

int CHLOVehicle::AimAndFire(int32_t i)
{
    CHLO* weapon = GetWeapon(i);
    if (weapon == nullptr) return 0;
    FireWeaponIndex = static_cast<int8_t>(i);
    FireTarget = PrimaryTarget;
    UpdateTargeting(weapon);
    if (WeaponFiresFromVehicle(weapon) == 0) return 0;
    const int fired = CHLOWeapon::Fire(this, AsWeapon(weapon), nullptr, 0, nullptr);
    GunShotsFired += fired != 0 ? 1u : 0u;
    return fired;
}

void CHLOVehicle::StopFiring()
{
    if (WeaponCount > 0) {
        CHLOWeapon* weapon = AsWeapon(GetWeapon(FireWeaponIndex));
        // The last pull only at a target still standing: with none it would loose a round into
        // the air at every stop.
        if (weapon != nullptr && FireTarget != nullptr && !IsDeadTarget(FireTarget)) {
            weapon->PullTrigger();
            FireWeapon(weapon, FireTarget);
            weapon->triggerPressed = 0;
            weapon->usedFlag = 0;
        }
    }
    FireTarget = nullptr;
    FireWeaponIndex = -1;
}

void CHLOVehicle::UpdateTargeting(CHLO* weapon)
{
    CHLOWeapon* w = AsWeapon(weapon);
    if (w == nullptr) return;
    if (PrimaryTarget != nullptr && GetTargetSeenFraction() >= 1.0f) {
        if (PrimaryTarget->IsUnit()) static_cast<CHLOUnit*>(PrimaryTarget)->AttackedByCount += 1;
        const bool singleShotUsed = (w->fireMode == kSingleShotModeA || w->fireMode == kSingleShotModeB) && w->usedFlag != 0;
        if (!singleShotUsed && w->IsFireIntervalOver(nullptr) != 0) {
            w->PullTrigger();
            return;
        }
    }
    w->triggerPressed = 0;
    w->usedFlag = 0;
}

void CHLOVehicle::AimAtTarget(int32_t i)
{
    if (PrimaryTarget == nullptr || GetWeapon(i) == nullptr) return;
    if (GetTargetSeenFraction() < 1.0f) return;
    FVEC3 from;
    GetShotStart(i, &from);
    FVEC3 to;
    PrimaryTarget->GetPosition(&to);
    if (PrimaryTarget->IsUnit()) {
        FVEC3 joint;
        if (static_cast<const CHLOUnit*>(PrimaryTarget)->GetJointPosition(0, &joint) != 0) to = joint;
    }
    FVEC3 angles;
    AnglesBetweenPoints(to, from, angles);
    FVEC3 rotation;
    GetRotation(&rotation);
    FVEC3 turret{};
    GetTurretAngles(i, &turret);
    const float pitch = Wrap180(angles.x - rotation.x);
    // The bearing against where the gun points now, so the turret turns the short way.
    const float relative = Wrap180(angles.y - (rotation.y + turret.x));
    if (pitch == 0.0f && relative == 0.0f) return;
    SetWeaponAim(i, FVEC3{turret.x + relative, 0.0f, pitch}, PrimaryTarget, kAimRange);
}

int32_t CHLOVehicle::GetFlyingGunIndex() const
{
    if (!IsFlying()) return 255;
    for (int32_t i = 0; i < WeaponCount; ++i) {
        const CHLOWeapon* weapon = AsWeapon(GetWeapon(i));
        if (weapon != nullptr && weapon->RoundsPerMagazine() > 1) return i;
    }
    return 255;
}

void CHLOVehicle::FlyingFire()
{
    if (PrimaryTarget == nullptr && FireWeaponIndex == -1) return;
    const int32_t gun = GetFlyingGunIndex();
    if (gun != 255) AimAndFire(gun);
    if (FireWeaponIndex != -1) StopFiring();
}

int CHLOVehicle::IsEngagingTarget() const
{
    if (WeaponCount == 0 || IsFlying() || PrimaryTarget == nullptr || IsDeadTarget(PrimaryTarget)) return 0;
    for (int32_t i = 0; i < std::min(WeaponCount, kVehicleMaxMounts); ++i) {
        const CHLOUnit* gunner = GetGunner(i);
        if (gunner != nullptr && gunner->Life > 0.0f && gunner->IsLocallyControlled() == 0 && GetWeapon(i) != nullptr)
            return 1;
    }
    return 0;
}

CHLOUnit* CHLOVehicle::GetFiringGunner() const
{
    const int32_t mounts = std::min(WeaponCount, kVehicleMaxMounts);
    if (FireWeaponIndex >= 0 && FireWeaponIndex < mounts && GetGunner(FireWeaponIndex) != nullptr)
        return GetGunner(FireWeaponIndex);
    for (int32_t i = 0; i < mounts; ++i) {
        if (CHLOUnit* gunner = GetGunner(i); gunner != nullptr) return gunner;
    }
    return nullptr;
}

void CHLOVehicle::UpdateCrewedGuns()
{
    if (WeaponCount == 0 || IsFlying()) return;
    for (int32_t i = 0; i < std::min(WeaponCount, kVehicleMaxMounts); ++i) {
        CHLOUnit* gunner = GetGunner(i);
        if (gunner == nullptr || gunner->Life <= 0.0f || gunner->IsLocallyControlled() != 0 || GetWeapon(i) == nullptr)
            continue;
        const bool live = PrimaryTarget != nullptr && !IsDeadTarget(PrimaryTarget);
        if (!live) {
            if (FireWeaponIndex == i) StopFiring();
            continue;
        }
        AimAtTarget(i);
        FVEC3 now{};
        GetTurretAngles(i, &now);
        const float yawOff = std::fabs(AngleDifference(now.x, TurretTargets[2 * i].x));
        const float pitchOff = std::fabs(AngleDifference(now.z, TurretTargets[2 * i + 1].z));
        if (yawOff <= kOnTargetDegrees && pitchOff <= kOnTargetDegrees) {
            AimAndFire(i);
        } else if (FireWeaponIndex == i) {
            // Turning on to the target: the trigger is let go until the gun bears again.
            CHLOWeapon* weapon = AsWeapon(GetWeapon(i));
            if (weapon != nullptr) weapon->triggerPressed = weapon->usedFlag = 0;
        }
    }
}
