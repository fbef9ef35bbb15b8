// How a soldier carries and aims its weapon: the stance of the held weapon, the posture class and
// the animation they choose, aim recoil, the limits of torso turning, the player's turning by
// stick, the strongest hit of a frame, the close-range attack tests and the decision to aim.
#include <cmath>

#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOGrunt.h"
#include "objects/StanceAnims.h"
#include "objects/WeaponStats.h"
#include "player/AnimSlots.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"

namespace gruntweapon {

// Caps each axis of the recoil on its own, so the combined length can still reach about 18.4 with
// both axes at 13.
constexpr float kRecoilLimit = 13.0f;
constexpr float kRecoilLow = 6.0f;
// Milliseconds after the latest shot during which the recoil stays put before UpdateRecoil lets it
// fade.
constexpr uint32_t kRecoilHold = 200;
constexpr float kObstacleNear = 15.0f;
constexpr float kProneObstacleNear = 15.0f;
constexpr float kStrangleObstacleNear = 40.0f;
// Worn uniform classes that make a soldier pass as one of the other side.
constexpr int32_t kDisguiseFirst = 5;
constexpr int32_t kDisguiseLast = 7;
// The detection table's uniform limit (the AI's); below it a sighting is told as disguised.
constexpr int32_t kDetectionUniformLimit = 0;
constexpr float kDegrees = 3.14159265f / 180.0f;

// Moves a value towards zero by at most one step and lands exactly on zero instead of crossing it:
// with step 2, 5 becomes 3, -5 becomes -3 and 1.5 becomes 0.
float Approach(float value, float step)
{
    if (value > step) return value - step;
    if (value < -step) return value + step;
    return 0.0f;
}

// Left squared to save the root. The range tests scale it by 0.01, so a range of 150 there means
// about 122 world units, not 150.
float SquaredDistance(const CHLO* a, const CHLO* b)
{
    FVEC3 p, q;
    a->GetPosition(&p);
    b->GetPosition(&q);
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

bool IsDead(const CHLO* target)
{
    return target->IsUnit() && static_cast<const CHLOUnit*>(target)->Life <= 0.0f;
}

// Limit 0 lets both directions through, 1 only negative values, 2 only positive ones, and any
// other limit blocks turning altogether. Zero passes only under limit 0.
bool SignAllowed(float value, int32_t limit)
{
    if (limit == 0) return true;
    if (limit == 1) return value < 0.0f;
    if (limit == 2) return value > 0.0f;
    return false;
}

}  // namespace gruntweapon

// GetAnimation reads the stance cached here, so this has to run after the held weapon changes, or
// the animations stay those of the previous weapon. Empty hands give stance 0.
void CHLOGrunt::UpdateWeaponStance()
{
    const WeaponStat* weapon = GetHeldWeaponStat();
    WeaponStance = weapon != nullptr ? WeaponStanceOfClass(weapon->weaponClass) : 0;
}

// Acts only on the change into or out of the two walking states. The flag remembers which side of
// the change was handled last, so the current upper-body state is applied again once per change
// and not on every call.
void CHLOGrunt::UpdateDisguisedWalk()
{
    // The walking-in-disguise pose is an upper-body rule (the soldier-body issue's).
    const bool walking = MovementState == 9 || MovementState == 15;
    if (walking && (GruntFlags2 & GRUNTF2_DISGUISEDWALK) == 0) {
        SetUpperBodyState(UpperBodyState);
        GruntFlags2 |= GRUNTF2_DISGUISEDWALK;
    } else if (!walking && (GruntFlags2 & GRUNTF2_DISGUISEDWALK) != 0) {
        SetUpperBodyState(UpperBodyState);
        GruntFlags2 &= ~GRUNTF2_DISGUISEDWALK;
    }
}

// The order of the tests is the priority: a soldier who drags while exhausted counts as dragging.
// It is more than a query, since a disguised soldier's upper body may be set again on the way, and
// that happens only when none of the earlier classes applies.
int32_t CHLOGrunt::ComputePostureClass()
{
    using namespace gruntweapon;
    if ((GruntFlags & GRUNTF_DRAGGING) != 0) return POSTURECLASS_DRAGGING;
    if (Exhausted != 0) return POSTURECLASS_EXHAUSTED;
    if (Sneaking != 0) return POSTURECLASS_SNEAKING;
    if (CarriedObject != nullptr) return POSTURECLASS_CARRYING;
    const int32_t uniform = GetUniformClass(this);
    if (uniform >= kDisguiseFirst && uniform <= kDisguiseLast) {
        UpdateDisguisedWalk();
        return POSTURECLASS_DISGUISED;
    }
    return POSTURECLASS_NORMAL;
}

// The source picks how kind is read: 0 as a stance animation, 1 as a direct slot, 2 as an
// animation of the held weapon, while 3 ignores it. Source 0 also updates the posture fields. The
// changed flag is only ever raised here, so the caller must clear it first.
CAnim* CHLOGrunt::GetAnimation(int32_t source, int32_t kind, int* changed)
{
    switch (source) {
    case 0: {
        const int32_t a = ComputePostureClass();
        // A guard at ease on the other side idles in its patrol stance.
        if (a == POSTURECLASS_NORMAL && kind == 2 && IsInState(0) && Action == DO_NOTHING) kind = 33;
        PostureClass = a;
        if (a != PreviousPostureClass) {
            // Only putting down a carried object starts this fade; it must be tested before the
            // previous class is overwritten.
            if (PreviousPostureClass == POSTURECLASS_CARRYING) LeanFadeTime = 0.3f;
            PreviousPostureClass = a;
            if (changed != nullptr) *changed = 1;
            // The speed is worked out again with the same input because the posture class has just
            // changed.
            UpdateMoveSpeed(Speed);
        }
        return GetSlotAnim(StanceAnimSlot(WeaponStance, PostureClass, kind));
    }
    case 1: return GetSlotAnim(kind);
    case 2: {
        const WeaponStat* weapon = GetHeldWeaponStat();
        return weapon != nullptr ? GetWeaponAnimation(weapon, kind) : nullptr;
    }
    case 3: return OwnAnimation;
    default: return nullptr;
    }
}

// The angle is in degrees and is scattered by up to 20 either way. Direction 0 pushes towards
// negative x and 90 towards positive y. Kicks add up until UpdateRecoil fades them, and each one
// restarts the hold time.
void CHLOGrunt::AddRecoil(float amount, float angle)
{
    using namespace gruntweapon;
    if (MoveMode == MOVE_KNEEL) amount *= 0.8f;
    else if (MoveMode == MOVE_CRAWL) amount *= 0.6f;
    amount = ApplyExperienceModifier(5, amount);
    float direction = std::fmod(angle + RandFloatRange(-20.0f, 20.0f), 360.0f);
    if (direction < 0.0f) direction += 360.0f;
    const float dx = -std::cos(direction * kDegrees), dy = std::sin(direction * kDegrees);
    const float length = std::sqrt(dx * dx + dy * dy);
    Recoil.x += amount * dx / length;
    Recoil.y += amount * dy / length;
    // An axis that passes the limit falls back to a random value between 6 and 13 on its own side,
    // so long bursts keep jumping about instead of sticking at 13. An x of 14.5 may become 8, for
    // example.
    for (float* component : {&Recoil.x, &Recoil.y}) {
        if (*component > kRecoilLimit) *component = RandFloatRange(kRecoilLow, kRecoilLimit);
        else if (*component < -kRecoilLimit) *component = RandFloatRange(-kRecoilLimit, -kRecoilLow);
    }
    RecoilTime = GameMilliseconds();
}

// Measures the combined length, so two axes that are each below the limit can fail together: 9 and
// 9 give about 12.7, over the 12.5 that holds before the experience modifier.
int CHLOGrunt::IsRecoilWithinLimit() const
{
    const float length = std::sqrt(Recoil.x * Recoil.x + Recoil.y * Recoil.y + Recoil.z * Recoil.z);
    return length <= ApplyExperienceModifier(6, 12.5f) ? 1 : 0;
}

void CHLOGrunt::UpdateRecoil()
{
    if (GameMilliseconds() < RecoilTime + gruntweapon::kRecoilHold) return;
    // Before the modifier this is 100 units a second: a frame of 0.02 seconds takes off 2, and a
    // recoil of 13 is gone after seven such frames.
    const float step = ApplyExperienceModifier(9, 100.0f) * GameFrameTime();
    Recoil.y = gruntweapon::Approach(Recoil.y, step);
    Recoil.x = gruntweapon::Approach(Recoil.x, step);
}

void CHLOGrunt::ClampTurnStep(float* value, float factor) const
{
    if (value == nullptr) return;
    float lo = -40.0f * factor;
    float hi = 40.0f * factor;
    // Close to an obstacle the torso may not turn further to the side it already leans to; its
    // present angle becomes the bound there. With factor 1 and a rotation of -12 the range is -12
    // to 40.
    if (ObstacleDistance < gruntweapon::kObstacleNear && TorsoRotation.x != 0.0f) {
        if (TorsoRotation.x < 0.0f) lo = TorsoRotation.x;
        else hi = TorsoRotation.x;
    }
    // Crouching narrows only the negative side, and only when the factor has left it wider than
    // 30.
    if (StateRow().Posture == POSTURE_CROUCHED && lo < -30.0f) lo = -30.0f;
    if (*value < lo) *value = lo;
    if (*value > hi) *value = hi;
}

int CHLOGrunt::PlayerFreeLook() const
{
    const int32_t player = LocalPlayerOf(this);
    return player >= 0 ? GetControlAxis(player).freeLook : 0;
}

// In control mode 1 the analogue value is returned as it is, without frame time. Otherwise only
// the stick's sign counts here, giving a full-rate step for the frame; how far the stick is pushed
// comes in through GetTurnAmount.
float CHLOGrunt::GetTurnInput() const
{
    const int32_t player = LocalPlayerOf(this);
    if (player < 0 || g_interfaceMode != IM_PLAY || Vehicle != nullptr || BoardingVehicle != nullptr)
        return 0.0f;
    const LocalPlayerAxes axes = GetControlAxis(player);
    if (axes.freeLook != 0) return 0.0f;
    const int32_t limit = StateRow().TurnLimit;
    if (axes.controlMode == 1) return gruntweapon::SignAllowed(axes.analogueTurn, limit) ? axes.analogueTurn : 0.0f;
    if (axes.stickX == 0.0f || !gruntweapon::SignAllowed(axes.stickX, limit)) return 0.0f;
    return GetTurnRate() * GameFrameTime() * (axes.stickX < 0.0f ? -1.0f : 1.0f);
}

float CHLOGrunt::GetTurnAmount(float* curve) const
{
    const LocalPlayerAxes axes = GetControlAxis(LocalPlayerOf(this));
    const float x = axes.stickX;
    // Squaring softens small movements while keeping the sign: a stick at -0.5 gives -0.25.
    // Precise aim without fine turning uses the plain size, 0.5.
    float c = (x < 0.0f ? -1.0f : 1.0f) * x * x;
    if (axes.preciseAim != 0 && axes.fineTurn == 0) c = std::fabs(x);
    if (curve != nullptr) *curve = c;
    // The curve shapes how much of the input is taken; the direction is the input's own (the
    // product of the two signed values would turn a left stick to the right).
    return std::fabs(c) * GetTurnInput();
}

void CHLOGrunt::ApplyPlayerTurn(FVEC3* rotation)
{
    using namespace gruntweapon;
    if (rotation == nullptr) return;
    float curve = 0.0f;
    float c = GetTurnAmount(&curve);
    const int32_t s = MovementState;
    const bool onTheSpot = s == 5 || s == 6 || s == 19 || s == 20 || s == 80 || s == 81 || s == 333 || s == 334;
    if ((UnitStateFlags & UNITF_STRAFING) == 0 && onTheSpot) {
        // The turning animation follows the stick but never drops below 0.35 of its rate: a
        // half-pushed stick gives 0.25 and is raised to 0.35.
        float factor = std::fabs(curve);
        factor = factor < 0.35f ? 0.35f : (factor > 1.0f ? 1.0f : factor);
        SetAnimSpeedFactor(factor);
    } else {
        SetAnimSpeedFactor(1.0f);
    }
    const bool prone = StateRow().Posture == POSTURE_PRONE;
    float near = prone ? kProneObstacleNear : kObstacleNear;
    if (IsStrangling()) near = kStrangleObstacleNear;
    if (ObstacleDistance < near && ObstacleDirection.y < 0.5f) {
        // The obstacle's bearing relative to the soldier's heading, wrapped to the range -180 to
        // 180 so that its sign tells the side. A bearing of -170 with a heading of 170 gives -340,
        // which wraps to 20.
        float m = std::atan2(ObstacleDirection.x, ObstacleDirection.z) / kDegrees - rotation->y;
        m = std::fmod(m, 360.0f);
        if (m > 180.0f) m -= 360.0f;
        if (m < -180.0f) m += 360.0f;
        if (prone) m = -m;
        // Turning is dropped only when its sign is opposite to the obstacle's side, so the soldier
        // can still turn the other way. Prone, the sides are swapped by the line above.
        if ((c < 0.0f && m > 0.0f) || (c > 0.0f && m < 0.0f)) c = 0.0f;
    }
    rotation->y += c;
}

// Looks at the first local player alone; a soldier controlled by any other player counts as free.
int CHLOGrunt::IsFreeOfStickControl() const
{
    const bool firstPlayersOnFoot = g_localPlayers[0].controlledUnit == this && g_interfaceMode == IM_PLAY &&
                                    GetControlAxis(0).freeLook == 0 && Vehicle == nullptr && BoardingVehicle == nullptr;
    return firstPlayersOnFoot ? 0 : 1;
}

void CHLOGrunt::SetAnimSpeedFactor(float factor)
{
    CAnimInstance* instance = GetAnimInstance();
    if (instance == nullptr || factor == 0.0f) return;
    CAnimData& layer = instance->layers[0];
    if (layer.anim == nullptr) return;
    // The factor replaces the layer's speed and is not multiplied into the last one, so repeated
    // calls do not build up.
    layer.speed = factor * instance->GetLayerAnimRate(0);
}

// The first hit is taken whatever its strength. Later ones must be stronger than the one kept,
// unless that has no attacker; equal strength keeps the earlier hit.
void CHLOGrunt::RecordHit(const FVEC3* hit, const FVEC3& direction, CHLO* attacker, CHLO* source, float strength)
{
    if (HitSource == nullptr) {
        HitSource = source;
    } else if (source != HitSource) {
        // An anonymous hit cannot displace one whose source is known.
        if (source == nullptr || attacker == nullptr) return;
        if (!(strength > HitStrength || HitAttacker == nullptr)) return;
        HitSource = source;
    } else if (!(strength > HitStrength || HitAttacker == nullptr)) {
        return;
    }
    HitAttacker = attacker;
    HitStrength = strength;
    LastHitDirection = direction;
    LastHitJoint = 0;
    CAnimInstance* instance = GetAnimInstance();
    if (hit == nullptr || instance == nullptr) return;
    float best = 0.0f;
    for (int joint = 1; joint <= 21; ++joint) {
        FVEC3 at;
        if (!instance->GetJointPosition(joint, at)) continue;
        const float dx = at.x - hit->x, dy = at.y - hit->y, dz = at.z - hit->z;
        const float d = dx * dx + dy * dy + dz * dz;
        // Joint 0 means none found yet, so the first joint with a position is taken at any
        // distance and later ones must be nearer.
        if (LastHitJoint == 0 || d < best) {
            best = d;
            LastHitJoint = joint;
        }
    }
}

int CHLOGrunt::IsWithinAttackRange(const CHLO* target) const
{
    using namespace gruntweapon;
    if (target == nullptr || IsDead(target)) return 0;
    const float d = SquaredDistance(this, target) * 0.01f;
    float r = 250.0f;
    // A crawling soldier keeps the long range of 250 even against a paused target.
    if (MoveMode != MOVE_CRAWL) {
        const bool paused = target->IsUnit() && static_cast<const CHLOUnit*>(target)->IsAIPaused();
        r = paused ? 75.0f : 150.0f;
    }
    // The factor applies to the scaled square: a running soldier's 150 becomes 450, about 212
    // world units instead of 122.
    if (IsPlayerSide()) r *= MoveMode == MOVE_RUN && CurrentSpeed > 0.0f ? 3.0f : 1.5f;
    return r > d ? 1 : 0;
}

// Unlike IsWithinAttackRange, the reach depends on the held weapon's class, and crawling does not
// extend it. Bare hands give class -1 and cannot strike.
int CHLOGrunt::CanStrikeTarget(const CHLO* target) const
{
    using namespace gruntweapon;
    if (target == nullptr || IsDead(target)) return 0;
    float k = 1.0f;
    if (IsPlayerSide()) k = MoveMode == MOVE_RUN && CurrentSpeed > 0.0f ? 3.0f : 1.5f;
    const float d = SquaredDistance(this, target) * 0.01f;
    const WeaponStat* weapon = GetHeldWeaponStat();
    const int32_t cls = weapon != nullptr ? weapon->weaponClass : -1;
    if (cls == 0 || cls == 1 || cls == 2 || cls == 3 || cls == 7) return k * 150.0f > d ? 1 : 0;
    if (cls == 14) {
        const bool paused = target->IsUnit() && static_cast<const CHLOUnit*>(target)->IsAIPaused();
        return k * (paused ? 75.0f : 100.0f) > d ? 1 : 0;
    }
    // Items with a hold pose are the items issue's; without one nothing strikes.
    return 0;
}

// Goes from broad reasons to aim, through what weapon and posture permit, to a trigger: a level
// sighting, a request or a recent aim. It also updates the aim flags and times, so calling it has
// effects.
int CHLOGrunt::ShouldAim()
{
    using namespace gruntweapon;
    const WeaponStat* h = GetHeldWeaponStat();
    const bool local = IsLocallyControlled() != 0;
    int result = 0;
    const bool strangleBound = Strangler != nullptr || StrangleVictim != nullptr || MovementState == 144 ||
                               MovementState == 145 || MovementState == 167 || MovementState == 168;
    const bool upperBlocked = UpperBodyState == 10 || UpperBodyState == 11 || UpperBodyState == 38;
    const bool anyReason = PrimaryTarget != nullptr || WatchOffValue > 0 || (GruntFlags2 & GRUNTF2_ATTACKPOINT) != 0 || local;
    if (anyReason && !strangleBound && !upperBlocked) {
        bool wish = false;
        if (h != nullptr && h->weaponClass != 6 && h->weaponClass != 9 && h->weaponClass != 14 &&
            (h->fireOnMove != 0 || IsStanceState())) {
            const bool strafing = (UnitStateFlags & UNITF_STRAFING) != 0;
            bool may = (IsStanceState() && !strafing) ||
                       ((GruntFlags2 & GRUNTF2_AIMHELD) == 0 && (h->weaponClass == 1 || local)) ||
                       (WalkingAim != 0 && MoveMode == MOVE_WALK);
            // Lying down, the soldier must be in a stance state and not strafing, which cancels
            // the looser alternatives above.
            if (StateRow().Posture == POSTURE_PRONE) may = may && IsStanceState() && !strafing;
            if ((GruntFlags2 & GRUNTF2_NOAIM) != 0) may = false;
            wish = may;
            // A hit source within close range suppresses aiming, except for an explosive class 15
            // weapon or a local player in state 18.
            if (wish && HitSource != nullptr && IsWithinAttackRange(HitSource))
                wish = (h->weaponClass == 15 && h->explosiveDamage != 0) || (local && IsInState(18));
        }
        const bool headCamera = local && IsInState(18) && HasWeapon();
        if (headCamera || wish) {
            int levelAnswer = 0;
            if (local && PrimaryTarget != nullptr) {
                const int32_t disguise = GetUniformClass(this) < kDetectionUniformLimit ? 1 : 0;
                levelAnswer = AskLevelSighting(ID, PrimaryTarget->ID, disguise, true) != 0 ? 1 : 0;
            }
            const uint32_t now = GameMilliseconds();
            const uint32_t recentWindow = h != nullptr && h->weaponClass == 15 ? 1000u : 3000u;
            // An AimTime of 0 means no aim has been noted. For a local player a recent aim renews
            // the time, so aiming goes on while calls keep coming within the window; for others it
            // does not, and the aim runs out 1 or 3 seconds after the last sighting or request.
            const bool recent = AimTime != 0 && now < AimTime + recentWindow;
            if (local) {
                if (headCamera || recent || levelAnswer) {
                    result = 1;
                    AimTime = now;
                }
            } else if (levelAnswer || AimRequest != 0) {
                result = 1;
                AimTime = now;
            } else if (recent) {
                result = 1;
            }
        }
    }
    // A request stays pending while the soldier aims and is dropped on the first call that decides
    // against it, even if it was blocked and never acted on.
    if (result == 0) {
        GruntFlags2 &= ~GRUNTF2_AIMHELD;
        AimRequest = 0;
        GruntFlags2 &= ~GRUNTF2_AIMED;
    } else {
        GruntFlags2 |= GRUNTF2_AIMED;
    }
    return result;
}
