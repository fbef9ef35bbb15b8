/*
 * Moves a unit to a scripted point in bounds from waypoint to waypoint, waiting at each and
 * fighting targets it meets. SetPoint stores up to two points and PickPoint prefers the first;
 * Update reads them anew each turn, so they may change during a run. A chosen waypoint is marked
 * occupied in g_pWaypointManager, which other searches respect, so Start, Stop and the next bound
 * all go through ReleaseWaypoint. Arrival clears both points, and CanStart then refuses until one
 * is set again.
 */
#include "ai/brain/AssaultBehaviour.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/RandomTables.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/ViewTests.h"
#include "player/LevelEvents.h"
#include "shell/LevelStart.h"
#include "world/NoiseEventManager.h"
#include "world/WaypointManager.h"

namespace assaultbehaviour {

// 500 units squared. It serves both as the least distance for starting and as the shortest bound
// to a waypoint.
constexpr float kFarSq = 250000.0f;
// In plain units, compared after the square root. Being under the 500 needed to start, it leaves a
// new run some way to go.
constexpr float kArrived = 300.0f;
constexpr uint32_t kDefaultWaitMs = 15000;
constexpr float kCone = 140.0f;
constexpr float kCloseQuarters = 150.0f;
constexpr int32_t kPunchRule = 22;
constexpr int32_t kUpperBodyBlow = 23;

}  // namespace assaultbehaviour

CBehaviourAssault::CBehaviourAssault(CHLOUnit* owner) : CBehaviour(owner) { ClearPoints(); }

void CBehaviourAssault::ClearPoints()
{
    for (FVEC3& p : m_points) p = FVEC3{kUnset, kUnset, kUnset};
}

int CBehaviourAssault::SetPoint(int32_t index, const FVEC3& point)
{
    // A coordinate that is no number would compare unequal to kUnset and make the point look set,
    // so it is refused here.
    if ((index != 0 && index != 1) || !brain::IsFinitePoint(point)) return 0;
    m_points[index] = point;
    brain::Log(*GetOwner(), "assault", "point %d %.0f %.0f %.0f", static_cast<int>(index), point.x, point.y, point.z);
    return 1;
}

bool CBehaviourAssault::IsPointSet(int32_t index) const
{
    const FVEC3& p = m_points[index == 1 ? 1 : 0];
    // One coordinate that differs from kUnset is enough, so clearing must write all three.
    return p.x != kUnset || p.y != kUnset || p.z != kUnset;
}

int32_t CBehaviourAssault::PickPoint() const
{
    if (IsPointSet(0)) return 0;
    return IsPointSet(1) ? 1 : -1;
}

// Answers the index of the free waypoint nearest the unit, -2 when suitable ones exist but all are
// occupied, or -1 when none is suitable. In the last two cases out gets the point itself.
int32_t CBehaviourAssault::FindAssaultWaypoint(const FVEC3& point, FVEC3* out) const
{
    using namespace assaultbehaviour;
    const FVEC3 here = brain::PositionOf(*GetOwner());
    const float b = brain::DistanceSq(here, point);
    FVEC3 angles;
    DirectionToAngles(Vec3Sub(point, here), angles);
    int32_t best = -1;
    float bestSq = 0.0f;
    bool qualified = false;
    const int32_t count = g_pWaypointManager != nullptr ? g_pWaypointManager->GetCount() : 0;
    for (int32_t w = 0; w < count; ++w) {
        const FVEC3* at = g_pWaypointManager->GetPosition(w);
        if (at == nullptr || g_pWaypointManager->HasMode(w) == 0) continue;
        const float o = brain::DistanceSq(here, *at);
        // With the point 1000 units away, a waypoint must be 500 to 1000 units from the unit,
        // under 1000 from the point and inside the cone toward it. The lower limit also rules out
        // the waypoint the unit stands on.
        if (o < kFarSq || o > b || brain::DistanceSq(point, *at) >= b || isInFieldOfView(&here, angles.y, at, kCone) == 0) continue;
        // Set before the occupancy test, which is what tells -2 from -1.
        qualified = true;
        if ((best < 0 || o < bestSq) && g_pWaypointManager->IsOccupied(w) == 0) {
            best = w;
            bestSq = o;
        }
    }
    if (best >= 0) {
        if (out != nullptr) *out = *g_pWaypointManager->GetPosition(best);
        return best;
    }
    if (out != nullptr) *out = point;
    return qualified ? -2 : -1;
}

int CBehaviourAssault::CanStart()
{
    const CHLOUnit& unit = *GetOwner();
    const CHLOGrunt* soldier = AsGrunt(&unit);
    if (soldier != nullptr && soldier->Vehicle != nullptr) return 0;
    const int32_t i = PickPoint();
    if (i < 0) return 0;
    return brain::DistanceSq(brain::PositionOf(unit), m_points[i]) > assaultbehaviour::kFarSq ? 1 : 0;
}

// May be called with nothing held: an index that is negative or past the count touches no
// waypoint, and m_waypoint ends as -1 in each case.
void CBehaviourAssault::ReleaseWaypoint()
{
    if (m_waypoint >= 0 && g_pWaypointManager != nullptr && m_waypoint < g_pWaypointManager->GetCount())
        g_pWaypointManager->SetOccupied(m_waypoint, 0);
    m_waypoint = -1;
}

void CBehaviourAssault::Start()
{
    // A bound still held from an earlier run is given up before a new one is chosen.
    ReleaseWaypoint();
    m_direct = 0;
    m_updates = 0;
    brain::Log(*GetOwner(), "assault", "start");
}

// Without this the waypoint would stay occupied and be passed over by later searches.
void CBehaviourAssault::Stop()
{
    ReleaseWaypoint();
    brain::ReleaseHeldTrigger(*GetOwner());
}

// Each turn goes through arrival, the bounds, listening, then the target. Answering 0 ends the
// assault; 1 keeps it running.
int CBehaviourAssault::Update()
{
    using namespace assaultbehaviour;
    CHLOUnit& unit = *GetOwner();
    const int32_t i = PickPoint();
    // Both points cleared by the script: nothing to go to.
    if (i < 0) return 0;
    m_current = i;
    const FVEC3 point = m_points[i];
    const FVEC3 here = brain::PositionOf(unit);
    const float d = std::sqrt(brain::DistanceSq(here, point));
    ++m_updates;
    const uint32_t now = brain::Now();
    // Arrival.
    if (brain::IsFrozen(unit) || d < kArrived) {
        if (unit.MoveInfo.IsReversed() == 0) {
            brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
            unit.BasePosition = point;
        }
        // Both points go, so a second point that was set is not visited afterwards.
        ClearPoints();
        brain::Log(unit, "assault", "arrived");
        if (brain::LevelActive()) TellLevel(EvAssaultEnded::code, {unit.ID});
        return 0;
    }
    // Bounds.
    if (unit.StartFollowingRoute() != 0) {
        // First update after the route ended: the wait is timed once and m_waiting keeps it from
        // being restarted.
        if (m_waiting == 0) {
            const int32_t wait = m_waypoint >= 0 && g_pWaypointManager != nullptr ? g_pWaypointManager->GetWaitTime(m_waypoint) : -1;
            // At time 10000 a waypoint wait of 4000 gives 14000, and a wait of zero or less gives
            // 10000. With no waypoint held the unit waits the default 15000 ms.
            m_waitUntil = now + (m_waypoint >= 0 ? static_cast<uint32_t>(wait > 0 ? wait : 0) : kDefaultWaitMs);
            unit.TurnToFacePosition(&point, 0);
            m_waiting = 1;
        }
        // A unit with a target stays at its bound even when the wait is over.
        if (now > m_waitUntil && unit.PrimaryTarget == nullptr) {
            bool freed = false;
            if (m_waypoint >= 0) {
                // Given up before the search, since FindAssaultWaypoint's answer overwrites
                // m_waypoint and the old index would be lost.
                ReleaseWaypoint();
                brain::ReleaseTrigger(AsInventory(unit.GetCurrentItem()));
                freed = true;
            }
            FVEC3 destination;
            m_waypoint = FindAssaultWaypoint(point, &destination);
            if (m_waypoint >= 0) {
                // An index of 0 or more is found only when the manager exists, so no null test is
                // needed.
                g_pWaypointManager->SetOccupied(m_waypoint, 1);
            } else if (!(m_waypoint == -2 && freed)) {
                m_direct = 1;
            }
            brain::Log(unit, "assault", "bound %d to %.0f %.0f", static_cast<int>(m_waypoint), destination.x, destination.z);
            if (unit.MoveTo(&destination, 0xFFFF, 0) == 0) brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
            // Makes the next stop start a wait of its own.
            m_waiting = 0;
        } else if (m_waypoint >= 0) {
            m_waypointPending = 0;
        }
    }
    // Listening while waiting at a bound.
    if (m_waiting == 1 && unit.PrimaryTarget == nullptr && unit.Action != TURN_ON_SPOT_TO_FACE_POSITION) {
        const NoiseEvent* noise = brain::HeldNoise(unit);
        CHLOUnit* source = noise != nullptr ? brain::NoiseSourceUnit(*noise) : nullptr;
        if (source != nullptr) {
            // A hostile source is faced itself; for any other source that was loud or raised an
            // alarm, the unit faces what that source is targeting.
            if (source->Player < kSideCount && unit.Player < kSideCount && g_sideRelation[source->Player][unit.Player] == 1) {
                const FVEC3 at = brain::PositionOf(*source);
                unit.TurnToFacePosition(&at, 1);
            } else if ((brain::NoiseFlags(*noise) & (brain::kNoiseLoud | brain::kNoiseAlarm)) != 0 && source->PrimaryTarget != nullptr) {
                const FVEC3 at = brain::PositionOf(*source->PrimaryTarget);
                unit.TurnToFacePosition(&at, 1);
            }
        }
    }
    CHLO* target = unit.PrimaryTarget;
    if (target == nullptr) {
        if (unit.StartFollowingRoute() == 1 && unit.Action != TURN_ON_SPOT_TO_FACE_POSITION) unit.TurnToFacePosition(&point, 0);
        // Otherwise a trigger pulled for a target now gone would stay held.
        brain::ReleaseHeldTrigger(unit);
        return 1;
    }
    // A target met on the way.
    if (unit.StartFollowingRoute() == 1) brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(1);
    const FVEC3 there = brain::PositionOf(*target);
    if (!brain::TargetAhead(unit, there)) return 1;
    const float e = std::sqrt(brain::DistanceSq(here, there));
    CHLOGrunt* soldier = AsGrunt(&unit);
    if (unit.HasWeapon() == 0) {
        // ApplyUpperBodyRule stands last because it carries out the blow: it must run only when
        // reach and time allow, and the delay is drawn only if it succeeded.
        if (brain::UnarmedReach(unit) > e && now >= m_nextStrike && soldier != nullptr && soldier->ApplyUpperBodyRule(kPunchRule) != 0)
            m_nextStrike = now + static_cast<uint32_t>(RandIntRange(1500, 3000));
        return 1;
    }
    if (e < kCloseQuarters) {
        // The route test keeps a back-off already being walked from being ordered again; meanwhile
        // the unit may use the blow below.
        if (CHLOInventory::IsRangedWeapon(AsInventory(unit.GetCurrentItem())) != 0 && unit.MoveInfo.GetStatus() != MOVE_HAS_ROUTE) {
            brain::BackOff(unit, there);
            return 1;
        }
        if (now >= m_nextStrike && soldier != nullptr && soldier->ApplyUpperBodyRule(kUpperBodyBlow) != 0)
            m_nextStrike = now + static_cast<uint32_t>(RandIntRange(1500, 3000));
        return 1;
    }
    if (soldier != nullptr) brain::FiringGate(*soldier, false);
    return 1;
}

// The points are written coordinate by coordinate, both x, both y, then both z. Load depends on
// this order and on the two zero words further down.
void CBehaviourAssault::Save(ByteWriter& out) const
{
    out.F32(m_points[0].x);
    out.F32(m_points[1].x);
    out.F32(m_points[0].y);
    out.F32(m_points[1].y);
    out.F32(m_points[0].z);
    out.F32(m_points[1].z);
    out.I32(m_current);
    out.U32(m_nextStrike);
    out.I32(m_waypoint);
    out.U32(m_waitUntil);
    out.U32(m_updates);
    out.I32(0);
    out.I32(0);
    out.I32(m_waypointPending);
    out.I32(m_waiting);
    out.I32(m_direct);
}

void CBehaviourAssault::Load(ByteReader& in)
{
    float words[6];
    for (float& w : words) w = in.F32();
    // Even words belong to the first point and odd words to the second, matching Save.
    m_points[0] = FVEC3{words[0], words[2], words[4]};
    m_points[1] = FVEC3{words[1], words[3], words[5]};
    // A point with a coordinate that is no number is no point.
    for (FVEC3& p : m_points)
        if (!brain::IsFinitePoint(p) && !(p.x == kUnset && p.y == kUnset && p.z == kUnset)) p = FVEC3{kUnset, kUnset, kUnset};
    m_current = in.I32() == 1 ? 1 : 0;
    m_nextStrike = in.U32();
    m_waypoint = in.I32();
    const int32_t count = g_pWaypointManager != nullptr ? g_pWaypointManager->GetCount() : 0;
    // The saved index is checked against the waypoints present now, so they must be in place
    // before this runs; without a manager the count is 0 and any index becomes -1. The -2 answer
    // is kept.
    if (m_waypoint >= count || m_waypoint < -2) m_waypoint = -1;
    m_waitUntil = in.U32();
    m_updates = in.U32();
    // Steps over the two zero words Save writes.
    in.Skip(8);
    m_waypointPending = in.I32() != 0 ? 1 : 0;
    m_waiting = in.I32() != 0 ? 1 : 0;
    m_direct = in.I32() != 0 ? 1 : 0;
}
