/*
 * Walks a unit up to its hostile primary target and holds it there without firing. Update does the
 * turn's work: it finds the unit's slot in its collective group, renews the memory of the target,
 * times the surrender, lets CloseIn move the unit or hold it back, then strikes, backs off or
 * shouts. The group's member flags, shared through g_pCollectiveManager, decide who advances. When
 * the primary target is gone, Update hands over to UpdateLost, which works from m_target, while
 * m_lost records that its one run was made.
 */
#include "ai/brain/ArrestBehaviour.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/RandomTables.h"
#include "ai/CollectiveManager.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/nav/QuadTree.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "shell/LevelStart.h"

namespace arrest {

constexpr uint32_t kRememberMs = 20000;
// Tags the records this behaviour writes; CanStart drops a record only when it carries this value.
constexpr int32_t kSeenKind = 2;
// 300 units squared, compared with squared distances.
constexpr float kCloseSq = 90000.0f;
constexpr uint32_t kSurrenderMs = 2000;
constexpr uint32_t kRepositionMs = 500;
constexpr float kViewShare = 0.25f;
constexpr float kBackOffNear = 180.0f;
constexpr float kBackOff = 230.0f;
constexpr int32_t kHoldRule = 27;
constexpr float kFacingCone = 10.0f;
constexpr uint32_t kSearchWindowMs = 5000;

// The table is read as [subject][observer], so the order of the arguments matters. A side number
// of kSideCount or more counts as not hostile and never indexes the table.
bool Hostile(const CHLO& subject, const CHLO& observer)
{
    return subject.Player < kSideCount && observer.Player < kSideCount && g_sideRelation[subject.Player][observer.Player] == 1;
}

uint32_t NextShout() { return brain::Now() + static_cast<uint32_t>(RandIntRange(6000, 12000)); }

float ViewOf(const CHLOUnit& unit) { return unit.GetTargetSeenFraction(); }

}  // namespace arrest

// The memory is let go before the tests, so this call can change the unit even when it answers 0.
int CBehaviourArrest::CanStart()
{
    CHLOUnit& unit = *GetOwner();
    // Under the fought alarm the arrest's own memory of the target (kind 2) is let go; the alarm
    // call's and the fight's records (kinds 1 and 4) keep the unit in its group.
    if (brain::AlarmLevel() == 1 && unit.RememberValue == arrest::kSeenKind) unit.RememberAttacker(nullptr, 0, 0);
    CHLO* t = unit.PrimaryTarget;
    return t != nullptr && arrest::Hostile(*t, unit) && brain::AlarmOn() ? 1 : 0;
}

// m_lastReposition and m_nextStrike are left alone, so the move gap and strike delay of an earlier
// run still count.
void CBehaviourArrest::Start()
{
    CHLOUnit& unit = *GetOwner();
    CHLO* t = unit.PrimaryTarget;
    if (t != nullptr && t->IsUnit() && static_cast<CHLOUnit*>(t)->IsNewlyAttacked() != 0) unit.ReactToUnit(t, 0xFFFF);
    m_target = t;
    m_lost = 0;
    m_closeSince = 0;
    m_nextShout = arrest::NextShout();
    brain::Log(unit, "arrest", "start %d", static_cast<int>(brain::IdOf(t)));
}

// Runs in stages over many updates, answering 1 while one is unfinished: leave a reversed move,
// run once to the target, wait for the route to end, turn until the target is within the facing
// cone. Answering 0 ends the behaviour.
int CBehaviourArrest::UpdateLost()
{
    CHLOUnit& unit = *GetOwner();
    if (unit.MoveInfo.IsReversed() != 0 && unit.Action != TURN_ON_SPOT_TO_FACE_POSITION && m_target != nullptr) {
        unit.RequestAction(arrest::kHoldRule);
        brain::CancelMove(unit);
        unit.MoveInfo.SetReversed(0);
        const FVEC3 there = brain::PositionOf(*m_target);
        unit.TurnToFacePosition(&there, 1);
    }
    const bool frozen = brain::IsFrozen(unit);
    // m_lost is set together with the run order, so the order is not repeated each update.
    if (m_lost == 0 && unit.MoveInfo.IsReversed() == 0) {
        m_lost = 1;
        if (!frozen && m_target != nullptr) CHLOUnit::MoveToHLO(m_target, &unit);
    }
    // A frozen unit does not wait for the route, since none is ordered for it above.
    if (unit.StartFollowingRoute() == 0 && !frozen) return 1;
    if (m_target == nullptr) return 0;
    // Read afresh each update: the unit turns to where m_target is now, not to where it was last
    // seen.
    const FVEC3 there = brain::PositionOf(*m_target);
    if (unit.Action != TURN_ON_SPOT_TO_FACE_POSITION) unit.TurnToFacePosition(&there, 0);
    const FVEC3 here = brain::PositionOf(unit);
    FVEC3 rotation;
    unit.GetRotation(&rotation);
    if (isInFieldOfView(&here, rotation.y, &there, arrest::kFacingCone) == 0) return 1;
    // Reached only after the unit has faced the spot; the search window is passed as an absolute
    // time, 5000 ms ahead.
    OpenSearchWindow(unit, brain::Now() + arrest::kSearchWindowMs);
    brain::Log(unit, "arrest", "lost %d", static_cast<int>(brain::IdOf(m_target)));
    return 0;
}

// Answers 0 when no move was ordered; CloseIn then turns the unit on the spot instead.
int CBehaviourArrest::ArrestMoveTo(const FVEC3& p)
{
    CHLOUnit& unit = *GetOwner();
    if (arrest::ViewOf(unit) > arrest::kViewShare) {
        if (g_pQuadTree == nullptr || g_pQuadTree->IsWalkableFast(p) != 0) {
            // The route ends at the target's own marker when its route state knows one.
            const CHLOUnit* target = m_target != nullptr && m_target->IsUnit() ? static_cast<const CHLOUnit*>(m_target) : nullptr;
            const uint16_t marker = target != nullptr ? target->MoveInfo.GetNearestDynamicIndex() : 0xFFFF;
            FVEC3 goal = p;
            return unit.MoveTo(&goal, marker, 0);
        }
        // The ring point is not walkable, so the unit heads for the target itself.
        return m_target != nullptr ? CHLOUnit::MoveToHLO(m_target, &unit) : 0;
    }
    // Seeing a quarter of the target or less: to the observation point that sees it best.
    FVEC3 point;
    if (unit.GetBestViewPoint(&point) == 0) return 0;
    brain::Log(unit, "arrest", "view point %.0f %.0f", point.x, point.z);
    return unit.MoveTo(&point, 0xFFFF, 0);
}

void CBehaviourArrest::CloseIn(CCollectiveGroup& group, int slot, CHLO* target)
{
    CHLOUnit& unit = *GetOwner();
    const bool stunned = brain::IsStunned(unit);
    // A copy taken before SetHoldBack can change the slot, which is why the move test below reads
    // memberFlags again.
    const uint16_t flags = group.memberFlags[slot];
    const uint32_t now = brain::Now();
    if ((flags & COLLF_HOLD_BACK) == 0) {
        if ((flags & COLLF_NEAR) != 0 && group.memberCount > 2 && group.nearCount > 1) {
            // With two near members still free, the one that is not nearest holds back; once the
            // count is 1, only being stunned holds a member, so the group keeps someone advancing.
            const bool hold = stunned || ((flags & COLLF_NEAREST) == 0 && g_pCollectiveManager->CountNearNotHoldingBack(&group) > 1);
            g_pCollectiveManager->SetHoldBack(&group, slot, hold ? 1 : 0);
            if (hold) brain::Log(unit, "arrest", "hold back");
        }
        if (now - m_lastReposition > arrest::kRepositionMs && (group.memberFlags[slot] & COLLF_HOLD_BACK) == 0) {
            FVEC3 p;
            g_pCollectiveManager->GetAssignedPosition(&unit, &p);
            const int ordered = ArrestMoveTo(p);
            // Set even when the order failed, so a failed move is also retried only after 500 ms.
            m_lastReposition = now;
            if (ordered == 0) brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        }
    } else if (!stunned) {
        // A held member is freed when no near member is left advancing, or when it is the nearest
        // and sees over a quarter of the target. It moves from the next update on.
        if (g_pCollectiveManager->CountNearNotHoldingBack(&group) == 0 ||
            ((flags & COLLF_NEAREST) != 0 && arrest::ViewOf(unit) > arrest::kViewShare))
            g_pCollectiveManager->SetHoldBack(&group, slot, 0);
    }
    (void)target;
}

int CBehaviourArrest::Update()
{
    using namespace arrest;
    CHLOUnit& unit = *GetOwner();
    CHLO* target = unit.PrimaryTarget;
    if (target == nullptr) return UpdateLost();
    if (g_pCollectiveManager == nullptr) return 0;
    CCollectiveGroup* group = nullptr;
    const int slot = g_pCollectiveManager->FindMember(&unit, &group);
    // Without a slot in a group there are no flags or ring position to work from, so the behaviour
    // ends.
    if (group == nullptr || slot >= kCollectiveMembers) return 0;
    // One seeing member is enough to renew the memory for this unit too.
    if (group->seeingCount > 0) {
        if (target == &unit || !target->IsUnit()) unit.RememberAttacker(nullptr, 0, 0);
        else unit.RememberAttacker(static_cast<CHLOUnit*>(target), kRememberMs, kSeenKind);
    }
    const uint32_t now = brain::Now();
    const bool stunned = brain::IsStunned(unit);
    // The target is back after UpdateLost began its run: a new order replaces that run. Setting
    // m_lastReposition here keeps CloseIn from ordering a second move in the same update.
    if (m_lost == 1) {
        m_lost = 0;
        if ((group->memberFlags[slot] & COLLF_HOLD_BACK) == 0) {
            FVEC3 p;
            g_pCollectiveManager->GetAssignedPosition(&unit, &p);
            if (g_pQuadTree != nullptr && g_pQuadTree->IsWalkableFast(p) == 0) p = group->lastTargetPos;
            m_lastReposition = now;
            if (unit.MoveTo(&p, 0xFFFF, 0) == 0) brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        }
    }
    const FVEC3 here = brain::PositionOf(unit);
    const FVEC3 there = brain::PositionOf(*target);
    const float dSq = brain::DistanceSq(here, there);
    CHLOGrunt* soldier = AsGrunt(&unit);
    // Surrender: two seconds within 300 units, never while stunned.
    if (dSq <= kCloseSq && !stunned) {
        if (m_closeSince == 0) m_closeSince = now;
        CHLOGrunt* captive = AsGrunt(target);
        // Close since 10000, the demand is made from 12001 on. A refusal leaves m_closeSince as it
        // is, so it is repeated each update while the unit stays close and unstunned.
        if (now - m_closeSince > kSurrenderMs && captive != nullptr && soldier != nullptr && captive->SubmitToArrest(soldier) != 0) {
            brain::Log(unit, "arrest", "surrender %d", static_cast<int>(target->ID));
            return 1;
        }
    } else {
        m_closeSince = 0;
    }
    const bool aimed = unit.MoveInfo.IsReversed() != 0;
    if (!brain::IsFrozen(unit) && group->closeCount == 0) {
        CloseIn(*group, slot, target);
    } else if (!aimed) {
        if (unit.HasMoved() != 0) unit.RequestAction(kHoldRule);
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        brain::CancelMove(unit);
    }
    FVEC3 angles, rotation;
    DirectionToAngles(Vec3Sub(there, here), angles);
    unit.GetRotation(&rotation);
    const float r = brain::ReduceFacing(angles.y - rotation.y);
    // A bearing of 325 passes in both cases, one of 20 only when the unit is not in a reversed
    // move.
    const bool ahead = aimed ? r >= 320.0f : (r <= 30.0f || r >= 320.0f);
    if (ahead) {
        if (soldier != nullptr && unit.HasWeapon() != 0 && CHLOGrunt::IsSurrendering(target) == 0 && !stunned &&
            soldier->IsWithinAttackRange(target) != 0) {
            if (!aimed && now >= m_nextStrike && brain::Strike(*soldier, target))
                m_nextStrike = now + static_cast<uint32_t>(RandIntRange(1500, 3000));
        } else {
            const float d = std::sqrt(dSq);
            if (d < kBackOffNear && unit.StartFollowingRoute() == 1) {
                // At zero distance the division is skipped and the direction stays zero, which
                // makes the goal the unit's own place.
                const FVEC3 toward = d > 0.0f ? Vec3Scale(Vec3Sub(there, here), 1.0f / d) : Vec3Sub(there, here);
                FVEC3 from = here;
                // From 100 units away the goal lies 330 units from the target, before
                // ClampMoveTarget adjusts it.
                FVEC3 goal = Vec3Sub(here, Vec3Scale(toward, kBackOff));
                CHLOUnit::ClampMoveTarget(&unit, &goal, &from, 0, 1);
                const int ordered = unit.MoveTo(&goal, 0xFFFF, 0);
                // Only a reversed back-off is kept; any other result is cancelled and the unit
                // faces the target where it stands.
                if (!(ordered != 0 && unit.MoveInfo.IsReversed() != 0)) {
                    brain::CancelMove(unit);
                    brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
                    unit.RequestAction(kHoldRule);
                }
            }
        }
    }
    if (now > m_nextShout) {
        unit.ReactToUnit(target, 0xFFFF);
        m_nextShout = NextShout();
    }
    return 1;
}

void CBehaviourArrest::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_target);
    // Holds the place of m_lost, which is not saved; Load skips the same four bytes, so the two
    // must change together.
    out.I32(0);
    out.U32(m_closeSince);
    out.U32(m_lastReposition);
}

void CBehaviourArrest::Load(ByteReader& in)
{
    m_target = brain::LoadObject(in);
    in.Skip(4);
    m_closeSince = in.U32();
    m_lastReposition = in.U32();
}
