/*
 * Runs a unit's fight against its primary target and supplies the melee, facing, back-off and
 * trigger steps it uses as free functions. CanStart filters targets by side, attack order and
 * alarm; Start copies PrimaryTarget into m_target, which outlives the loss of the original. Update
 * then goes to UpdateLost when PrimaryTarget is null, or else handles movement first and the
 * weapon second, ending in a punch or in UpdateArmed. Strike times and reposition times are
 * absolute clock values compared with brain::Now(). An Update that answers 0 gives the fight up,
 * and Stop lets go of a held trigger.
 */
#include "ai/brain/AttackBehaviour.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/RandomTables.h"
#include "ai/CollectiveManager.h"
#include "ai/brain/ArmedFiring.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/nav/QuadTree.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/StatNames.h"
#include "objects/ViewTests.h"
#include "objects/WeaponStats.h"
#include "shell/LevelStart.h"

namespace attackbehaviour {

constexpr uint32_t kRepositionMs = 500;
constexpr uint32_t kSearchWindowMs = 5000;
constexpr uint32_t kRememberMs = 20000;
constexpr int32_t kSeenKind = 4;
constexpr float kFacingCone = 10.0f;
constexpr int32_t kPunchRule = 22;
constexpr int32_t kUpperBodyBlow = 23;
constexpr int32_t kOneHandBlow = 176;
constexpr int32_t kTwoHandBlow = 177;
constexpr float kOneHandForce = 1.5f;
constexpr float kTwoHandForce = 3.0f;
constexpr float kBackOff = 200.0f;
// 50 squared, because BackOff compares it with a squared distance and so needs no root.
constexpr float kNearSq = 2500.0f;
constexpr uint32_t kRecoilWaitMs = 500;
constexpr uint32_t kLostSightMs = 1000;
constexpr float kUnarmedReach = 200.0f;
constexpr uint32_t kFrozenFlag = 0x10;

CHLOVehicle* VehicleOf(CHLO* object)
{
    return object != nullptr && object->Type == HLOT_VEHICLE ? static_cast<CHLOVehicle*>(object) : nullptr;
}

bool AboardVehicle(const CHLO* object)
{
    const CHLOGrunt* soldier = AsGrunt(object);
    return soldier != nullptr && soldier->Vehicle != nullptr;
}

// The relation is read from the subject's row towards the observer. Both side numbers are compared
// with kSideCount before the table is indexed, so a side past its end counts as not hostile.
bool Hostile(const CHLO& subject, const CHLO& observer)
{
    return subject.Player < kSideCount && observer.Player < kSideCount && g_sideRelation[subject.Player][observer.Player] == 1;
}

}  // namespace attackbehaviour

namespace brain {

// Fmod keeps the sign of its argument, so negatives are handled apart: -30 becomes 330, 370
// becomes 10, and exactly -360 becomes 360 rather than 0.
float ReduceFacing(float x)
{
    if (x < 0.0f) return 360.0f - std::fmod(-x, 360.0f);
    return std::fmod(x, 360.0f);
}

bool FacingAhead(float r, bool aimedMove)
{
    if (aimedMove) return r >= 320.0f;
    return r <= 40.0f || r >= 320.0f;
}

bool TargetAhead(const CHLOUnit& unit, const FVEC3& target)
{
    FVEC3 angles, rotation;
    DirectionToAngles(Vec3Sub(target, PositionOf(unit)), angles);
    unit.GetRotation(&rotation);
    // The unit's own frame looks along +z here, so the bearing off its heading is the local yaw.
    return FacingAhead(ReduceFacing(angles.y - rotation.y), unit.MoveInfo.IsReversed() != 0);
}

bool IsFrozen(const CHLO& object) { return (object.Flags & attackbehaviour::kFrozenFlag) != 0; }

bool IsStunned(const CHLOUnit& unit) { return Now() < unit.StunUntil; }

float UnarmedReach(const CHLOUnit& /*unit*/) { return attackbehaviour::kUnarmedReach; }

// Strike depends on these numbers: 1 selects the one-handed blow, 2 and 3 share the two-handed
// one, and 0 and 4 fall through to the upper-body rule.
int32_t WeaponHoldKind(const CHLOGrunt& soldier)
{
    switch (CHLOInventory::WeaponClassOf(AsInventory(soldier.GetCurrentItem()))) {
    case WEAPON_PISTOL:
    case WEAPON_C4_CHARGE:
    case WEAPON_GRENADE:
    case WEAPON_COMBAT_KNIFE:
    case WEAPON_SMOKE_GRENADE:
    case WEAPON_FLASH_GRENADE: return 1;
    case WEAPON_ASSAULT_RIFLE:
    case WEAPON_SNIPER_RIFLE:
    case WEAPON_GRENADE_LAUNCHER:
    case WEAPON_SHOTGUN:
    case WEAPON_GRENADE_LAUNCH_RIFLE: return 2;
    case WEAPON_SUB_MACHINE_GUN:
    case WEAPON_MACHINE_GUN: return 3;
    case WEAPON_ANTI_TANK: return 4;
    default: return 0;
    }
}

bool IsDown(const CHLO* target)
{
    const CHLOGrunt* soldier = AsGrunt(target);
    return soldier != nullptr && soldier->StateRow().Posture == POSTURE_PRONE;
}

void ReleaseTrigger(CHLOInventory* item)
{
    if (item == nullptr) return;
    item->triggerPressed = 0;
    item->usedFlag = 0;
}

void ReleaseHeldTrigger(CHLOUnit& unit)
{
    if (unit.HasWeapon() != 0) ReleaseTrigger(AsInventory(unit.GetCurrentItem()));
}

void TurnOnSpot(CHLOUnit& unit, int32_t action)
{
    unit.FacePending = 0;
    unit.SetAction(0, action);
}

// A prone target is refused only for kinds 1 to 3; the upper-body blow makes no such test. The hit
// is started only after the soldier has accepted the action, so a refused request leaves no blow
// under way.
bool Strike(CHLOGrunt& soldier, CHLO* target)
{
    using namespace attackbehaviour;
    const int32_t kind = WeaponHoldKind(soldier);
    if (kind >= 1 && kind <= 3) {
        if (IsDown(target)) return false;
        const int32_t rule = kind == 1 ? kOneHandBlow : kTwoHandBlow;
        if (soldier.RequestAction(rule) != 1) return false;
        soldier.StartMeleeHit(target, 1, kind == 1 ? kOneHandForce : kTwoHandForce, rule);
        Log(soldier, "strike", "%d rule %d", static_cast<int>(IdOf(target)), static_cast<int>(rule));
        return true;
    }
    if (soldier.ApplyUpperBodyRule(kUpperBodyBlow) != 1) return false;
    Log(soldier, "strike", "%d upper body", static_cast<int>(IdOf(target)));
    return true;
}

bool BackOff(CHLOUnit& unit, const FVEC3& target)
{
    using namespace attackbehaviour;
    FVEC3 here = PositionOf(unit);
    const FVEC3 dir = Vec3Normalize(Vec3Sub(target, here));
    // The direction points at the target, so subtracting it leads away: a unit at x 0 with its
    // target at x 100 gets the goal x -200 before clamping.
    FVEC3 goal = Vec3Sub(here, Vec3Scale(dir, kBackOff));
    CHLOUnit::ClampMoveTarget(&unit, &goal, &here, 0, 1);
    // Nearness is measured on the clamped goal. If the way back is cut to 30 units, 900 is below
    // 2500 and the unit counts as cornered, although the move is still ordered.
    bool near = DistanceSq(here, goal) < kNearSq;
    if (unit.MoveTo(&goal, 0xFFFF, 0) == 0) near = true;
    return near;
}

// Each call either pulls the trigger or releases it, and does nothing without a weapon. The checks
// run from weapon state through timing to recoil, and the pull is reached only when none of them
// objects.
void FiringGate(CHLOGrunt& soldier, bool thrownTest)
{
    using namespace attackbehaviour;
    CHLOWeapon* w = AsWeapon(soldier.GetCurrentItem());
    if (w == nullptr) return;
    const uint32_t now = Now();
    // Single-shot weapons and launchers need the trigger let go between shots. The call after a
    // shot only releases, so the next pull comes on a later call at the earliest.
    if ((w->fireMode == FIRE_SINGLE || w->fireMode == FIRE_LAUNCHER) && w->triggerPressed != 0 && w->usedFlag != 0) {
        ReleaseTrigger(w);
        return;
    }
    // An unlimited magazine is excluded first, as its marker value is not a round count to compare
    // shots against.
    const uint32_t magazine = w->RoundsPerMagazine();
    const bool spent = magazine != kUnlimitedMagazine && w->shotsFired >= magazine;
    const bool lostSight = (soldier.GruntFlags2 & GRUNTF2_LOSTSIGHT) != 0 && now - soldier.LostSightTime < kLostSightMs;
    // A script's hold-fire word, or its fire delay after an attack order, keeps the trigger free.
    const bool held = soldier.HoldFireWord != 0 || now < soldier.FireDelayTime;
    if (held || w->IsFireIntervalOver(&soldier) == 0 || spent || (thrownTest && CHLOInventory::IsThrownWeapon(w) != 0 && w->triggerPressed != 0) ||
        now <= soldier.BurstPauseUntil || lostSight) {
        ReleaseTrigger(w);
        return;
    }
    if (soldier.IsRecoilWithinLimit() != 0) {
        if (w->PullTrigger() == 0) Log(soldier, "shot", "pull at %d", static_cast<int>(IdOf(soldier.PrimaryTarget)));
        return;
    }
    // Too much recoil starts a pause that the test above honours inclusively: set at 10000, it
    // blocks pulls through 10500 and allows one from 10501.
    soldier.BurstPauseUntil = now + kRecoilWaitMs;
    ReleaseTrigger(w);
}

void ArmedFiringStep(CHLOGrunt& soldier) { FiringGate(soldier, true); }

CHLO* LoadUnit(ByteReader& in)
{
    CHLO* object = LoadObject(in);
    return object != nullptr && object->IsUnit() ? object : nullptr;
}

bool IsFinitePoint(const FVEC3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The const_cast only satisfies VehicleOf's parameter; nothing is changed here. An object that is
// null or no vehicle answers false.
bool CarriesPlayer(const CHLO* object)
{
    const CHLOVehicle* vehicle = attackbehaviour::VehicleOf(const_cast<CHLO*>(object));
    if (vehicle == nullptr) return false;
    for (int32_t seat = 0; seat < vehicle->GetCrewSize(); ++seat)
        if (IsPlayerControlled(vehicle->GetCrew(seat))) return true;
    return false;
}

}  // namespace brain

// An attack order skips the alarm test but not the side test before it. Without an order the alarm
// must be on; vehicles and soldiers aboard one then qualify at any level, other targets only at
// level 1.
int CBehaviourAttack::CanStart()
{
    using namespace attackbehaviour;
    const CHLOUnit& unit = *GetOwner();
    CHLO* t = unit.PrimaryTarget;
    if (t == nullptr) return 0;
    if (!Hostile(*t, unit) && !brain::CarriesPlayer(t)) return 0;
    // A unit the level script ordered to attack an enemy fights it without waiting for the
    // garrison's alarm.
    if (unit.IsUnderAttackOrder(t)) return 1;
    if (!brain::AlarmOn()) return 0;
    return VehicleOf(t) != nullptr || AboardVehicle(t) || brain::AlarmLevel() == 1 ? 1 : 0;
}

void CBehaviourAttack::Start()
{
    CHLOUnit& unit = *GetOwner();
    CHLO* t = unit.PrimaryTarget;
    if (t != nullptr && t->IsUnit() && static_cast<CHLOUnit*>(t)->IsNewlyAttacked() != 0) unit.ReactToUnit(t, 0xFFFF);
    m_target = t;
    m_lost = 0;
    brain::Log(unit, "attack", "start %d", static_cast<int>(brain::IdOf(t)));
}

void CBehaviourAttack::Stop() { brain::ReleaseHeldTrigger(*GetOwner()); }

// Called on each update while there is no primary target. It walks to m_target, turns to face it,
// and opens the search window just before answering 0, so the search has its time limit when the
// fight ends.
int CBehaviourAttack::UpdateLost()
{
    using namespace attackbehaviour;
    CHLOUnit& unit = *GetOwner();
    brain::ReleaseHeldTrigger(unit);
    const bool frozen = brain::IsFrozen(unit);
    // m_lost limits the walk to one order per loss. A unit moving in reverse leaves it at 0, so
    // the order is tried again on a later update; a frozen unit sets it without moving.
    if (m_lost == 0 && unit.MoveInfo.IsReversed() == 0) {
        m_lost = 1;
        if (!frozen && m_target != nullptr) CHLOUnit::MoveToHLO(m_target, &unit);
    }
    // A frozen unit skips this wait, since it was given no walk to finish.
    if (unit.StartFollowingRoute() == 0 && !frozen) return 1;
    if (m_target == nullptr) return 0;
    const FVEC3 there = brain::PositionOf(*m_target);
    if (unit.Action != TURN_ON_SPOT_TO_FACE_POSITION) unit.TurnToFacePosition(&there, 0);
    const FVEC3 here = brain::PositionOf(unit);
    FVEC3 rotation;
    unit.GetRotation(&rotation);
    if (isInFieldOfView(&here, rotation.y, &there, kFacingCone) == 0) return 1;
    OpenSearchWindow(unit, brain::Now() + kSearchWindowMs);
    brain::Log(unit, "attack", "lost %d", static_cast<int>(brain::IdOf(m_target)));
    return 0;
}

int CBehaviourAttack::Update()
{
    using namespace attackbehaviour;
    CHLOUnit& unit = *GetOwner();
    // 1. A target that no longer qualifies.
    if (CHLOVehicle* vehicle = VehicleOf(m_target); vehicle != nullptr && !brain::CarriesPlayer(vehicle)) return 0;
    // Mirrors the start condition: once the alarm level is back at 0, a soldier on foot is dropped
    // unless an order names him.
    if (brain::AlarmLevel() == 0 && !unit.IsUnderAttackOrder(m_target) && m_target != nullptr && m_target->Type == HLOT_SOLDIER &&
        !AboardVehicle(m_target))
        return 0;
    // 2. Lost.
    CHLO* target = unit.PrimaryTarget;
    if (target == nullptr) return UpdateLost();
    // 3. Present.
    m_lost = 0;
    m_target = target;
    // Fists are no use against a vehicle, so the unit only faces it; returning here keeps it from
    // closing in or punching.
    if (CHLOInventory::WeaponClassOf(AsInventory(unit.GetCurrentItem())) == WEAPON_FIST && VehicleOf(target) != nullptr) {
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        return 1;
    }
    const FVEC3 here = brain::PositionOf(unit);
    const FVEC3 there = brain::PositionOf(*target);
    const float d = std::sqrt(brain::DistanceSq(here, there));
    CCollectiveGroup* group = g_pCollectiveManager != nullptr ? g_pCollectiveManager->GetGroupOf(&unit) : nullptr;
    if (group == nullptr) return 0;
    // One member seeing the target is enough for the whole group: this unit records the attacker
    // even if it does not see it itself.
    if (group->seeingCount > 0) {
        if (target == &unit || !target->IsUnit()) unit.RememberAttacker(nullptr, 0, 0);
        else unit.RememberAttacker(static_cast<CHLOUnit*>(target), kRememberMs, kSeenKind);
    }
    CHLOGrunt* soldier = AsGrunt(&unit);
    const bool armed = unit.HasWeapon() != 0;
    float range = brain::UnarmedReach(unit);
    if (armed && soldier != nullptr) soldier->GetWeaponRange(&range);
    const bool frozen = brain::IsFrozen(unit);
    const uint32_t now = brain::Now();
    // Giving a move order does not end the update. A unit still closing in goes on to the weapon
    // steps below and may fire on the way if the target is ahead.
    if (!frozen && d >= range) {
        if (now > m_lastReposition + kRepositionMs) {
            FVEC3 p;
            int ordered = 0;
            // The place assigned by the group is preferred, which keeps members apart; the unit
            // heads for the target itself when there is no such place or it is not walkable.
            if (g_pCollectiveManager->GetAssignedPosition(&unit, &p) != 0 && g_pQuadTree != nullptr && g_pQuadTree->IsWalkableFast(p) != 0)
                ordered = unit.MoveTo(&p, 0xFFFF, 0);
            else
                ordered = CHLOUnit::MoveToHLO(target, &unit);
            m_lastReposition = now;
            if (ordered == 0) brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        }
    } else {
        // A unit in reach, or frozen, stops. While it moves in reverse the turn is left out, but
        // the move is still cancelled.
        if (unit.MoveInfo.IsReversed() == 0) brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        brain::CancelMove(unit);
    }
    if (soldier != nullptr && soldier->Vehicle != nullptr) {
        int32_t seat = 0;
        // Aboard a vehicle only the gunner goes on to the weapon steps; other crew keep the
        // behaviour running without attacking.
        if (soldier->Vehicle->GetCrewRole(soldier, &seat) != kCrewRoleGunner) return 1;
    }
    if (brain::IsStunned(unit)) return 1;
    if (!brain::TargetAhead(unit, there)) return 1;
    if (!armed) {
        // The delay of 1500 to 3000 ms is set only when the punch was accepted, so a refused one
        // is tried again on the next update.
        if (brain::UnarmedReach(unit) > d && now >= m_nextStrike && soldier != nullptr && soldier->ApplyUpperBodyRule(kPunchRule) != 0) {
            m_nextStrike = now + static_cast<uint32_t>(RandIntRange(1500, 3000));
            brain::Log(unit, "strike", "%d punch", static_cast<int>(brain::IdOf(target)));
        }
        return 1;
    }
    if (soldier == nullptr) return 1;
    return UpdateArmed(*soldier, target, d);
}

int CBehaviourAttack::UpdateArmed(CHLOGrunt& soldier, CHLO* target, float /*distance*/)
{
    const uint32_t now = brain::Now();
    if (soldier.IsWithinAttackRange(target) != 0) {
        // With a ranged weapon the soldier first tries to gain distance. He goes on to the blow
        // only when BackOff reports no room or a failed order, or while he is in ROUTE_SCANNING.
        if (CHLOInventory::IsRangedWeapon(AsInventory(soldier.GetCurrentItem())) != 0 && soldier.StartFollowingRoute() == 1) {
            const bool near = brain::BackOff(soldier, brain::PositionOf(*target));
            if (soldier.Action != ROUTE_SCANNING && !near) return 1;
        }
        if (soldier.MoveInfo.IsReversed() != 0 || now < m_nextStrike) return 1;
        if (!brain::Strike(soldier, target)) return 1;
        m_nextStrike = now + static_cast<uint32_t>(RandIntRange(1500, 3000));
        return 1;
    }
    // Reached only outside IsWithinAttackRange, so no shot is started while the soldier is in
    // melee.
    brain::ArmedFiringStep(soldier);
    return 1;
}

void CBehaviourAttack::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_target);
    out.I32(m_lost);
    out.U32(m_nextStrike);
    out.U32(m_lastReposition);
}

// Reads the fields in the order Save writes them; a change to one needs the same change in the
// other. The times are restored as absolute clock values.
void CBehaviourAttack::Load(ByteReader& in)
{
    m_target = brain::LoadUnit(in);
    m_lost = in.I32();
    m_nextStrike = in.U32();
    m_lastReposition = in.U32();
}
