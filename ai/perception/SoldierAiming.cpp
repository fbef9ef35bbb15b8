// How a soldier points its weapon at its primary target and paces it: the aim point with lead,
// drop and a settling inaccuracy, the torso angles, the turn to a wanted heading, the spread by
// stance, steadiness, the pause after a burst and the tests the behaviours and weapons ask.
#include <cmath>

#include "ai/AIPartScope.h"
#include "Core/Angles.h"
#include "Core/Clock.h"
#include "ai/perception/BarrelLine.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "objects/Unit.h"
#include "objects/UpperBodyStates.h"
#include "objects/WeaponStats.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace soldieraiming {

constexpr float kNoWeaponRange = 7500.0f;
constexpr float kGravityDrop = 0.5f * 9.81f * 100.0f;
constexpr uint32_t kWobblePeriod = 4000;
constexpr float kWobble = 15.0f;
constexpr float kTurnRate = 540.0f;
constexpr float kTurnEndZone = 2.0f;
constexpr float kTorsoLimit = 40.0f;
constexpr float kSteadinessMost = 1500.0f;
constexpr uint32_t kHoldFireAfterRecognising = 1000;
constexpr float kBlastMargin = 250.0f;
constexpr int32_t kSpineJoint = 17;
constexpr int32_t kRightHandJoint = 6;
// The gunner's stance at his gun, in which he aims it.
constexpr int32_t kGunnerStandState = 66;
constexpr int32_t kGunnerAimState = 67;
// The reach handed with a gunner's aim (the turret then turns at its full rate).
constexpr float kGunAimRange = 10000.0f;
enum : int32_t {
    CLASS_ASSAULT = 0,
    CLASS_SMG = 1,
    CLASS_PISTOL = 3,
    CLASS_C4 = 6,
    CLASS_GRENADE = 7,
    CLASS_KNIFE = 9,
    CLASS_SMOKE = 11,
    CLASS_FLASH = 13,
    CLASS_FIST = 14,
    CLASS_THROWN = 15,
};

bool AimingState(int32_t state) { return (state >= 1 && state <= 6) || state == 36 || state == 37; }

bool Firearm(int32_t c) { return (c >= 0 && c <= 5) || c == 8 || c == 10 || c == 12; }

// Local player 0 aims precisely while in the head view.
bool PrecisionAiming() { return g_localPlayers[0].idleState == 1; }

float WrapHalf(float degrees)
{
    if (!std::isfinite(degrees)) return 0.0f;
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f) degrees -= 360.0f;
    if (degrees < -180.0f) degrees += 360.0f;
    return degrees;
}

}  // namespace soldieraiming

float CHLOUnit::GetAimSpreadFactor() const
{
    if (HasMoved()) return 2.0f;
    const bool precise = IsLocallyControlled() && soldieraiming::PrecisionAiming();
    if (MoveMode == 0) return precise ? 0.25f : 0.5f;
    if (MoveMode == 1) return precise ? 0.5f : 0.75f;
    return precise ? 0.75f : 1.0f;
}

void CHLOUnit::TurnToDesiredYaw()
{
    using namespace soldieraiming;
    if (Instance == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    if (std::fabs(AngleDifference(rotation.y, DesiredYaw)) <= kTurnEndZone) {
        UnitStateFlags &= ~UNITF_TURNTOYAW;
        return;
    }
    rotation.y = ApproachAngle(rotation.y, DesiredYaw, kTurnRate * GameFrameTime(), kTurnEndZone, 1);
    SetRotation(&rotation);
    if (std::fabs(AngleDifference(rotation.y, DesiredYaw)) <= kTurnEndZone) UnitStateFlags &= ~UNITF_TURNTOYAW;
}

int CHLOUnit::MayEngage(const CHLO* target) const
{
    if (target == nullptr || IsAIActive() == 0) return 0;
    if (perception::AlarmOn() != 0) return 1;
    return IsLocallyControlled() != 0 ? 1 : 0;
}

int CHLOGrunt::GetWeaponRange(float* range) const
{
    const WeaponStat* stat = GetHeldWeaponStat();
    if (stat == nullptr) {
        if (range != nullptr) *range = soldieraiming::kNoWeaponRange;
        return 0;
    }
    if (range != nullptr) *range = stat->projectileSpeed;
    return 1;
}

// The steadiness a held throw builds up is the strength it leaves with (GrenadeThrowVelocity).
void CHLOGrunt::UpdateSteadiness()
{
    // The arm winds up while the throw is held back: the time held is the throw's speed.
    const float most = ApplyExperienceModifier(12, soldieraiming::kSteadinessMost);
    GrenadeThrowVelocity += GameFrameTime() * 1000.0f;
    if (GrenadeThrowVelocity > most) GrenadeThrowVelocity = most;
}

void CHLOGrunt::ResetAimPosture()
{
    // The torso comes back to rest from where it stands now, the eyes and torso looking ahead.
    DesiredTorsoRotation = FVEC3{};
    DesiredHeadRotation = FVEC3{};
    AimRealigned = 1;
}

// The aim point of step 5: a vehicle is aimed at 100 above its place, a target object at the
// middle of its height.
static FVEC3 TargetAimPoint(const CHLO* target)
{
    FVEC3 at;
    target->GetPosition(&at);
    if (target->Type == HLOT_VEHICLE) {
        at.y += 100.0f;
    } else if (target->Type == HLOT_TARGET && target->Instance != nullptr) {
        FVEC3 low, high;
        target->Instance->GetWorldBox(low, high);
        at.y += 0.5f * (high.y - low.y);
    }
    return at;
}

void CHLOGrunt::UpdateAim()
{
    const CAIPartScope aiPart;
    using namespace soldieraiming;
    const uint32_t now = GameMilliseconds();
    const bool local = IsLocallyControlled() != 0;
    int32_t seat = -1;
    const bool gunner = Vehicle != nullptr && Vehicle->GetCrewRole(this, &seat) == kCrewRoleGunner;
    const int32_t mount = gunner ? Vehicle->SeatToWeaponIndex(seat) : -1;
    // 1. and 2.
    const bool firePosition = AimRequest > 0 || (GruntFlags2 & GRUNTF2_ATTACKPOINT) != 0;
    if (!gunner && !AimingState(UpperBodyState)) return;
    // 3. Whether there is anything to aim at: an aiming pose (or a gunner's stance at his gun) and a
    // target the soldier may engage, an engagement the level ordered, or a point to fire at.
    const bool aimPose = (UpperBodyState >= 0 && UpperBodyState < kUpperBodyStateCount &&
                          UpperBodyStateTable[UpperBodyState].AimPose != 0) ||
                         MovementState == kGunnerStandState || MovementState == kGunnerAimState;
    const bool mayAim = (aimPose && MayEngage(PrimaryTarget) != 0) || (EngagedWord != 0 && PrimaryTarget != nullptr) ||
                        firePosition;
    float yaw = 0.0f, pitch = 0.0f;
    if (mayAim) {
        // 4. A gunner aims from his gun's mount.
        FVEC3 origin;
        if (gunner)
            Vehicle->GetWeaponPosition(mount, &origin);
        else
            GetPosition(&origin);
        // 5.
        FVEC3 aim = AttackPoint;
        if (PrimaryTarget != nullptr) {
            aim = TargetAimPoint(PrimaryTarget);
        } else if (firePosition && Action == TURN_ON_SPOT_TO_FACE_POSITION) {
            aim = FacePosition;
        }
        const CHLOGrunt* targetSoldier = AsGrunt(PrimaryTarget);
        const float distance = Vec3Length(Vec3Sub(aim, origin));
        // 6. Lead and drop.
        if (targetSoldier != nullptr) {
            float range = 0.0f;
            GetWeaponRange(&range);
            const float t = range > 0.0f ? distance / range : 0.0f;
            FVEC3 joint;
            if (targetSoldier->GetJointPosition(TargetJoint, &joint)) aim = joint;
            FVEC3 velocity{};
            targetSoldier->GetVelocity(&velocity);
            if (std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z))
                aim = Vec3Add(aim, Vec3Scale(velocity, t));
            aim.y += kGravityDrop * t * t;
            // 7. The wobble of fire-at-position mode.
            if (firePosition) {
                const float c = kTwoPi * static_cast<float>(now % kWobblePeriod) / static_cast<float>(kWobblePeriod);
                aim = Vec3Add(aim, FVEC3{kWobble * std::sin(c), kWobble * std::sin(std::fabs(c)), kWobble * std::cos(c)});
            }
        }
        // 8. The settling inaccuracy.
        float e = 0.0f;
        const HumanStat* human = Stat != nullptr && Stat->type == STAT_HUMAN ? static_cast<const HumanStat*>(Stat) : nullptr;
        const BaseHumanStat* base = human != nullptr ? human->baseStat : nullptr;
        const uint32_t settle = base != nullptr && base->aimErrorTime > 0 ? static_cast<uint32_t>(base->aimErrorTime) : 0;
        const uint32_t elapsed = now - PrimaryChangedTime;
        if (!local && settle > 0 && elapsed < settle) {
            const float sight = GetSightRange(PrimaryTarget);
            // A sight range of 0 counts as the full distance factor.
            float k = sight > 0.0f ? std::fmin(distance / sight, 1.0f) : 1.0f;
            if (k < 0.1f) k = 0.0f;
            e = (1.0f - static_cast<float>(elapsed) / static_cast<float>(settle)) * base->aimError * k;
            e = ApplyExperienceModifier(16, e);
        }
        // 9. The aim point.
        AimPoint = aim;
        // 10. The angles.
        const FVEC3 angles = gunner ? MountAimAngles(mount, origin, aim) : TorsoAimAngles(origin, aim);
        yaw = angles.y;
        pitch = angles.x;
        // 11. The aiming bit of a sub-machine gunner on the move.
        const float magnitude = std::fabs(std::fmod(yaw + 720.0f, 360.0f));
        if (MoveMode > 1 && magnitude > 10.0f && magnitude < 350.0f && CHLOInventory::WeaponClassOf(CurrentItem) == CLASS_SMG)
            GruntFlags2 |= GRUNTF2_AIMHELD;
        // 12.
        yaw = WrapHalf(yaw) + e;
        pitch = WrapHalf(pitch) + e;
    }
    // 13. The recoil, once a shot's millisecond is over.
    if (RecoilTime != now) {
        yaw += Recoil.y;
        pitch += Recoil.x;
    }
    if (!std::isfinite(yaw) || !std::isfinite(pitch)) yaw = pitch = 0.0f;
    // 14. A gunner lays his gun (a gun with nothing to aim at is left where it points); everyone
    // else turns the torso.
    if (gunner) {
        if (yaw != 0.0f || pitch != 0.0f) Vehicle->SetWeaponAim(mount, FVEC3{yaw, 0.0f, pitch}, PrimaryTarget, kGunAimRange);
        return;
    }
    DesiredTorsoRotation.x = pitch;
    DesiredTorsoRotation.y = yaw < -kTorsoLimit ? -kTorsoLimit : (yaw > kTorsoLimit ? kTorsoLimit : yaw);
}

FVEC3 CHLOGrunt::TorsoAimAngles(const FVEC3& origin, const FVEC3& aim) const
{
    using namespace soldieraiming;
    FVEC3 rotation;
    GetRotation(&rotation);
    FVEC3 angles;
    // On foot with a weapon in hand: the barrel, carried by the torso about the spine, is laid on
    // the point. Its offset from the spine is read from the pose as it stands, under the torso's
    // present turn.
    const CHLOWeapon* weapon = Vehicle == nullptr ? AsWeapon(CurrentItem) : nullptr;
    FVEC3 pivot, hand;
    if (weapon != nullptr && GetJointPosition(kSpineJoint, &pivot) && GetJointPosition(kRightHandJoint, &hand)) {
        FVEC3 muzzle;
        CHLOWeapon::GetFirePosition(weapon, this, &muzzle);
        const FVEC3 turned{rotation.x + TorsoRotation.x, rotation.y + TorsoRotation.y, 0.0f};
        const FVEC3 held = barrelline::ToTorsoFrame(Vec3Sub(muzzle, pivot), turned);
        angles = barrelline::AnglesOntoAim(pivot, held, aim);
    } else {
        AnglesBetweenPoints(aim, origin, angles);
    }
    return FVEC3{angles.x - rotation.x + EyeOffset, angles.y - rotation.y, 0.0f};
}

FVEC3 CHLOGrunt::MountAimAngles(int32_t mount, const FVEC3& origin, const FVEC3& aim) const
{
    // The gun's turn is counted from the mount's rest direction, which on the vehicle's models is
    // its heading (as the vehicle's own gun aim takes it).
    FVEC3 angles, rotation;
    AnglesBetweenPoints(aim, origin, angles);
    Vehicle->GetRotation(&rotation);
    FVEC3 out{angles.x - rotation.x, angles.y - rotation.y, 0.0f};
    // The eye's height over the gun counts unless the point lies nearer the mount's connector
    // than the mount itself does (a point at the muzzle is aimed at as it lies).
    FVEC3 connector;
    const bool atMuzzle = Vehicle->GetMountPoint(Vehicle->GetWeapon(mount), 0, &connector) != nullptr &&
                          Vec3LengthSq(Vec3Sub(aim, connector)) < Vec3LengthSq(Vec3Sub(origin, connector));
    if (!atMuzzle) out.x += EyeOffset;
    return out;
}

void CHLOGrunt::UpdateBurstPause()
{
    using namespace soldieraiming;
    CHLOWeapon* weapon = AsWeapon(CurrentItem);
    const WeaponStat* stat = weapon != nullptr ? weapon->GetWeaponStat() : nullptr;
    if (stat == nullptr || !Firearm(stat->weaponClass)) return;
    const uint32_t now = GameMilliseconds();
    // The burst counter counts down from the burst size: a finished burst starts the pause.
    if (stat->numRoundsPerBurst != 0 && weapon->burstRemaining == 0 && weapon->triggerPressed != 0 && now >= BurstPauseUntil) {
        if (UnlimitedItemsOn() && weapon->quantity == 0) CHLOWeapon::Reload(weapon);
        if (weapon->quantity != 0)
            BurstPauseUntil = now + static_cast<uint32_t>(ApplyExperienceModifier(10, stat->column12));
    }
    CHLO* target = IsLocallyControlled() && PrecisionAiming() ? nullptr : PrimaryTarget;
    if (!IsLocallyControlled() && target != nullptr && target->IsUnit() &&
        static_cast<const CHLOUnit*>(target)->IsLocallyControlled()) {
        const SeenTargetRecord* r = FindSeenRecord(target);
        if (r != nullptr && (r->timeRecognised == 0 || now - r->timeRecognised < kHoldFireAfterRecognising)) return;
    }
    if (now < BurstPauseUntil) return;
    CHLOWeapon::TriggerUpdate(weapon->triggerPressed, weapon, this, target);
}

void CHLOGrunt::UpdateTargeting()
{
    // Counted as a vehicle's gun counts its attacks: the target learns it is under fire.
    if (PrimaryTarget != nullptr && PrimaryTarget->IsUnit() && IsTargetRecognised(PrimaryTarget)) {
        auto* target = static_cast<CHLOUnit*>(PrimaryTarget);
        ++target->AttackedByCount;
        target->LastHitTime = GameMilliseconds();
    }
    UpdateBurstPause();
}

void CHLOGrunt::UpdateLineOfFireView()
{
    const CHLOWeapon* weapon = AsWeapon(CurrentItem);
    if ((Vehicle == nullptr && (GruntFlags2 & GRUNTF2_AIMED) == 0) || weapon == nullptr || g_pEnvironment == nullptr) {
        GruntFlags2 &= ~GRUNTF2_LINEOFFIRE;
        return;
    }
    FVEC3 from, angles, direction;
    CHLOWeapon::GetFirePosition(weapon, this, &from);
    GetViewAngles(&angles);
    AnglesToDirection(angles, direction);
    if (g_pEnvironment->IsRayInAnyViewport(from, direction))
        GruntFlags2 |= GRUNTF2_LINEOFFIRE;
    else
        GruntFlags2 &= ~GRUNTF2_LINEOFFIRE;
}

int CHLOGrunt::CanUseWeaponOn(const CHLO* target) const
{
    using namespace soldieraiming;
    const int32_t c = CHLOInventory::WeaponClassOf(CurrentItem);
    if (IsPlayerSide() && (c == CLASS_GRENADE || c == CLASS_SMOKE || c == CLASS_FLASH || c == CLASS_THROWN)) return 1;
    if (target == nullptr || !CHLOInventory::IsThrownWeapon(CurrentItem)) return 0;
    const CHLOGrunt* soldier = AsGrunt(target);
    if (soldier == nullptr) return 1;
    const WeaponStat* stat = CurrentItem != nullptr ? CurrentItem->GetWeaponStat() : nullptr;
    const float radius = stat != nullptr ? stat->explosionRadius : 0.0f;
    return soldier->NearestEnemyDistance >= radius + kBlastMargin ? 1 : 0;
}

int CHLOGrunt::HasLoadedWeapon() const
{
    using namespace soldieraiming;
    if (Items == nullptr) return 0;
    for (int32_t i = 0; i < kGruntItemSlots; ++i) {
        const CHLOWeapon* weapon = AsWeapon(Items[i]);
        const WeaponStat* stat = weapon != nullptr ? weapon->GetWeaponStat() : nullptr;
        if (stat == nullptr) continue;
        const int32_t c = stat->weaponClass;
        const bool counts = (c >= 0 && c <= 5) || c == 7 || c == 8 || c == 10 || c == 12 ||
                            (c == CLASS_THROWN && CHLOInventory::IsThrownProjectile(weapon));
        if (counts && (weapon->quantity > 0 || weapon->looseRounds > 0)) return 1;
    }
    return 0;
}
