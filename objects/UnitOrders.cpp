// The unit's orders and actions: destinations, waypoint patrols, routes, turning to face, placed
// steps, and the separation and queuing tests of its movement.
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/FastTrig.h"
#include "Core/RandomTables.h"
#include "ai/CollectiveManager.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/SeatTable.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/RepellerManager.h"
#include "world/WaypointManager.h"
#include "world/Weather.h"

namespace unitorders {

constexpr int32_t kRuleSettle = 269;
constexpr int32_t kRuleMoved = 27;
constexpr int32_t kRuleStandSoldier = 27;
constexpr int32_t kRuleStandOther = 4;
constexpr int32_t kEventWaypointReached = 10;
constexpr int32_t kEventPatrolEnded = 11;
// Measured in UpdateProgress at right angles to the line from the start of the move to its
// destination, so progress along that line does not count towards it.
constexpr float kStrayDistance = 125.0f;
constexpr float kRunArrival = 100.0f;
constexpr float kWalkArrival = 50.0f;
constexpr float kSeparationRadius = 225.0f;
// Three quarters of the ordinary radius (225 * 0.75), so units walk closer together while the
// weather's windy flag is set.
constexpr float kWindySeparationRadius = 168.75f;
constexpr float kDogSeparationRadius = 250.0f;
constexpr float kCloseSeparation = 75.0f;
constexpr float kLongLink = 400.0f;
constexpr uint32_t kWindyFlag = 0x8;
constexpr int32_t kSquashedState = 337;
constexpr uint32_t kBaseRotationFlag = 0x1;

// Drops the height so that directions and pushes are compared over the ground; a slope or step
// between two points then has no say in them.
FVEC3 Ground(const FVEC3& v) { return FVEC3{v.x, 0.0f, v.z}; }

// The unit direction, or zero for a zero vector.
FVEC3 UnitOrZero(const FVEC3& v)
{
    const float length = Vec3Length(v);
    return length > 0.0f ? Vec3Scale(v, 1.0f / length) : FVEC3{};
}

bool IsWindy() { return g_pWeather != nullptr && (g_pWeather->GetFlags() & kWindyFlag) != 0; }

// The range check that the other waypoint helpers rely on. Null covers a missing manager as well
// as an index outside 0 to count - 1, so -1 can be passed in freely as "no waypoint".
const FVEC3* WaypointPosition(int32_t index)
{
    if (g_pWaypointManager == nullptr || index < 0 || index >= g_pWaypointManager->GetCount()) return nullptr;
    return g_pWaypointManager->GetPosition(index);
}

// Gives -1 both for an unknown index and for a waypoint whose successor is not a valid one. The
// patrol code reads that -1 as the end of the patrol.
int32_t NextWaypoint(int32_t index)
{
    if (WaypointPosition(index) == nullptr) return -1;
    const int32_t next = g_pWaypointManager->GetNextWaypoint(index);
    return WaypointPosition(next) != nullptr ? next : -1;
}

// Negative waits become 0 here, because the result is added to an unsigned clock: a wait of -1
// cast directly would turn into about 49 days of milliseconds.
uint32_t WaypointWait(int32_t index)
{
    if (WaypointPosition(index) == nullptr) return 0;
    const int32_t wait = g_pWaypointManager->GetWaitTime(index);
    return wait > 0 ? static_cast<uint32_t>(wait) : 0u;
}

// Yaw is measured from +z towards +x, which is why x comes first in atan2. A target straight along
// +z gives 0 degrees and one along +x gives 90. The height difference is ignored.
float YawTowards(const FVEC3& from, const FVEC3& to)
{
    return WrapAngle(std::atan2(to.x - from.x, to.z - from.z) * kRadiansToDegrees);
}

bool IsSeated(const CHLO* unit)
{
    return seatIsOccupiedBy(g_pSeatTable, unit) != 0;
}

// With several local players, the first in the array that controls a unit is returned; distances
// to the others are not considered by the callers.
const CHLO* LocalPlayerUnit()
{
    for (const CLocalPlayer& player : g_localPlayers)
        if (player.controlledUnit != nullptr) return player.controlledUnit;
    return nullptr;
}

}  // namespace unitorders


// The common way into a new action. Action is written last because the steps before it still need
// the old one: a unit coming out of STUCK_WHILST_ROUTING keeps its pending turn, while other units
// lose theirs. The rule requests concern soldiers that no local player controls.
void CHLOUnit::SettleAction(int32_t action, bool requestRules)
{
    RouteSearch.Reset();
    if (Action != STUCK_WHILST_ROUTING) FacePending = 0;
    if (requestRules && Type == HLOT_SOLDIER && !IsLocallyControlled()) {
        RequestAction(unitorders::kRuleSettle);
        if (HasMoved()) RequestAction(unitorders::kRuleMoved);
    }
    ActionTime = GameMilliseconds();
    Action = action;
}

void CHLOUnit::RequestStandingRule() { RequestAction(Type == HLOT_SOLDIER ? unitorders::kRuleStandSoldier : unitorders::kRuleStandOther); }

// An index outside the action table is refused and the unit keeps what it was doing. Asking for
// the current action again changes nothing, except for FOLLOW_ROUTE, which starts afresh towards
// the route's present steering point. A stuck unit leaves that state here only with a nonzero
// force.
void CHLOUnit::SetAction(int force, int32_t action)
{
    if (action < 0 || action >= kUnitActionCount) {
        DebugMessage("unit %d: action %d refused (actions 0 to %d)", ID, action, kUnitActionCount - 1);
        return;
    }
    if (Action == STUCK_WHILST_ROUTING && force == 0) return;
    if (action == Action && action != FOLLOW_ROUTE) return;
    if (action == FOLLOW_ROUTE && MoveInfo.GetStatus() == MOVE_HAS_ROUTE && MoveInfo.GetWaypoint() != nullptr) {
        StartMoveTo(MoveInfo.GetWaypoint());
        // DestinationKind says what Destination stands for: 1 is a patrol waypoint, 2 a steering
        // point of a route, 0 neither of them. UpdateWaypointFollowing chooses its arrival
        // handling by it, so it has to be set together with the destination.
        DestinationKind = 2;
    }
    SettleAction(action, true);
    // Done after SettleAction, so the turn takes place with the new action already in force.
    if (action == ROUTING_RANDOM_DIR) TurnAround();
}

// Sets the line of the move but not StartDistance; StartMoveTo adds that. MoveDirection is flat,
// so a destination straight above or below gives a zero direction, which UpdateWaypointFollowing
// takes as arrival. Clearing NearDestination makes the unit come close again before the new goal
// can count as reached.
void CHLOUnit::SetDestination(const FVEC3* position)
{
    if (position == nullptr) return;
    FVEC3 here;
    GetPosition(&here);
    MoveStartPosition = here;
    Destination = *position;
    MoveDirection = unitorders::UnitOrZero(unitorders::Ground(Vec3Sub(*position, here)));
    NearDestination = 0;
}

// StartDistance is what HasArrivedOrPassed compares the distance walked with. On a null position
// the old Destination stays, and the start and distance are measured to it anew from where the
// unit stands.
void CHLOUnit::StartMoveTo(const FVEC3* position)
{
    SetDestination(position);
    GetPosition(&MoveStartPosition);
    StartDistance = Vec3Length(Vec3Sub(Destination, MoveStartPosition));
}

// An unknown index is refused with the old order left whole, while -1 is accepted and ends the
// waypoint order. In that case only the kind is cleared: Destination keeps its last value, so
// DestinationKind must be looked at before it is trusted as an order.
void CHLOUnit::SetWaypoint(int32_t index)
{
    if (index != -1 && unitorders::WaypointPosition(index) == nullptr) {
        DebugMessage("unit %d: waypoint %d refused (no such waypoint)", ID, index);
        return;
    }
    Waypoint = index;
    WaypointRoutePending = 0;
    if (index == -1) {
        DestinationKind = 0;
        return;
    }
    StartMoveTo(unitorders::WaypointPosition(index));
    DestinationKind = 1;
}

// Moves the index on without touching Destination or DestinationKind. At the end of a patrol the
// index stays on the last waypoint instead of becoming -1.
void CHLOUnit::AdvanceWaypoint()
{
    const int32_t next = unitorders::NextWaypoint(Waypoint);
    if (next >= 0) Waypoint = next;
}

// Returns 1 when the waypoint can be reached, either along a clear line, where the walk already
// set up is left alone, or by a route that MoveTo accepted. The 0 stands for no waypoint or a
// refused route.
int CHLOUnit::RouteToWaypoint()
{
    const FVEC3* target = unitorders::WaypointPosition(Waypoint);
    if (target == nullptr) return 0;
    FVEC3 here;
    GetPosition(&here);
    if (NavIsClearLine(here, *target)) return 1;
    if (!MoveTo(target, 0xFFFF, 1)) return 0;
    // Set after MoveTo, because a move order clears this flag. It marks the end of the route as
    // the arrival at the patrol waypoint.
    WaypointRoutePending = 1;
    return 1;
}

void CHLOUnit::TurnToFacePosition(const FVEC3* position, int32_t value)
{
    if (position == nullptr) return;
    if (Action != TURN_ON_SPOT_TO_FACE_POSITION && Action != STUCK_WHILST_ROUTING)
        SettleAction(TURN_ON_SPOT_TO_FACE_POSITION, true);
    // These come after SettleAction, which clears FacePending. A stuck unit does not change its
    // action here but still stores the request, and SettleAction spares the pending turn when the
    // unit later leaves the stuck state.
    FacePosition = *position;
    FaceValue = value;
    FacePending = 1;
}

// The result tells whether there is nothing more to follow. Without a route it is 1, except during
// ROUTE_SCANNING, when a route may still come. With a route it is RouteDone, and a unit in another
// action is switched to FOLLOW_ROUTE on the way, unless it is stuck.
int CHLOUnit::StartFollowingRoute()
{
    if (MoveInfo.GetStatus() != MOVE_HAS_ROUTE) return Action != ROUTE_SCANNING ? 1 : 0;
    if (!RouteDone && Action != FOLLOW_ROUTE && Action != ROUTE_SCANNING) {
        if (Action != STUCK_WHILST_ROUTING) {
            if (!IsLocallyControlled() && MoveInfo.GetWaypoint() != nullptr) {
                StartMoveTo(MoveInfo.GetWaypoint());
                DestinationKind = 2;
            }
            SettleAction(FOLLOW_ROUTE, true);
        }
    }
    return RouteDone;
}

// Does nothing while the unit stands in a navigation leaf. Outside of one its route is dropped and
// it starts scanning; a stuck unit loses the route but stays in its action.
void CHLOUnit::ScanFromHere()
{
    FVEC3 here;
    GetPosition(&here);
    if (NavLeafAt(here) != nullptr) return;
    MoveInfo.ClearRoute();
    if (Action != ROUTE_SCANNING && Action != STUCK_WHILST_ROUTING) SettleAction(ROUTE_SCANNING, true);
}

// The move goes to where the target stands now, so a target that walks on needs a further call. If
// MoveTo refuses, the unit turns on the spot to face the target instead, and FollowTarget is set
// in either case.
void CHLOUnit::FollowUnit(CHLOUnit* target, int32_t value)
{
    if (target == nullptr) return;
    FollowValue = value;
    FVEC3 at;
    target->GetPosition(&at);
    if (!MoveTo(&at, 0xFFFF, 0) && Action != STUCK_WHILST_ROUTING && Action != TURN_ON_SPOT_TO_FACE_TARGET)
        SettleAction(TURN_ON_SPOT_TO_FACE_TARGET, true);
    FollowTarget = target;
}

void CHLOUnit::SetBasePlacement()
{
    GetPosition(&BasePosition);
    GetRotation(&BaseRotation);
    BaseMoveMode = MoveMode;
}

void CHLOUnit::SetStartRotation(const FVEC3* rotation)
{
    SetRotation(rotation);
    // Read back instead of copied from the argument, so the base holds the rotation as the unit
    // now reports it.
    GetRotation(&BaseRotation);
}

void CHLOUnit::PlaceAt(const FVEC3* position, const FVEC3* rotation)
{
    SetPosition(position, 1);
    if (rotation != nullptr) SetRotation(rotation);
}

// Places the unit behind the given facing: the offset runs along yaw + 180. With yaw 0 and
// distance 50 it lands at z - 50, with yaw 90 at x - 50. At a distance the unit takes over the yaw
// and keeps its own pitch and roll; at distance 0 it takes the whole rotation.
void CHLOUnit::PlaceRelativeTo(const FVEC3* target, const FVEC3* rotation, float distance)
{
    if (target == nullptr || rotation == nullptr) return;
    if (distance == 0.0f) {
        PlaceAt(target, rotation);
        return;
    }
    const float a = (rotation->y + 180.0f) * kDegreesToRadians;
    const FVEC3 at{target->x + std::sin(a) * distance, target->y, target->z + std::cos(a) * distance};
    SetPosition(&at, 1);
    FVEC3 own;
    GetRotation(&own);
    own.y = rotation->y;
    SetRotation(&own);
}

int CHLOUnit::StepTowards(const FVEC3* target, float yaw, float distance, float speed, float turnRate)
{
    if (target == nullptr) return 0;
    if (!Step.active) {
        Step.active = 1;
        Step.target = *target;
        Step.yaw = yaw;
        Step.distance = distance;
    }
    const float a = WrapAngle(yaw + 180.0f) * kDegreesToRadians;
    const FVEC3 goal{target->x + std::sin(a) * distance, target->y, target->z + std::cos(a) * distance};
    FVEC3 here;
    GetPosition(&here);
    const float dt = GameFrameTime();
    // Height is left out of this test, so a goal on slightly different ground can still be
    // reached. Each axis has its own tolerance of 1 unit.
    bool arrived = std::fabs(here.x - goal.x) <= 1.0f && std::fabs(here.z - goal.z) <= 1.0f;
    if (!arrived && Instance != nullptr) {
        const FVEC3 toGoal = Vec3Sub(goal, here);
        const float remaining = Vec3Length(toGoal);
        const float step = speed * dt;
        // Landing on the goal when less than one frame's walk remains prevents overshooting. At
        // speed 100 and a frame of 0.02 s the step is 2: with 1.5 left the unit is put on the
        // goal, with 10 left it moves a fifth of the way.
        if (remaining <= step) {
            Instance->SetPosition(goal, 1);
            arrived = true;
        } else {
            Instance->SetPosition(Vec3Add(here, Vec3Scale(toGoal, step / remaining)), 1);
        }
    }
    FVEC3 rotation;
    GetRotation(&rotation);
    // A frame that still had to turn reports 0 even if the turn is now complete, so the finish
    // comes with a later call at the earliest.
    if (std::fabs(AngleDifference(rotation.y, yaw)) > 1.0f) {
        rotation.y = ApproachAngle(rotation.y, yaw, turnRate * dt, 0.0f, 1);
        SetRotation(&rotation);
        return 0;
    }
    if (!arrived) return 0;
    const FVEC3 rot{rotation.x, yaw, rotation.z};
    PlaceRelativeTo(&Step.target, &rot, Step.distance);
    Step.active = 0;
    return 1;
}

// Turns the caller's yaw, not the unit's own rotation, and returns the angle between the unit's
// rotation and the wanted one as it was before the turn. A unit already exactly at its destination
// has no direction to face and gets 0.
float CHLOUnit::TurnTowardsDestination(const FVEC3* from, float* yaw)
{
    if (from == nullptr || yaw == nullptr) return 0.0f;
    if (Destination.x == from->x && Destination.y == from->y && Destination.z == from->z) return 0.0f;
    const int reversed = MoveInfo.IsReversed();
    float target = unitorders::YawTowards(*from, Destination);
    // A unit moving in reverse keeps its back to the destination: for a destination at yaw 30 it
    // faces 210.
    if (reversed) target = WrapAngle(target + 180.0f);
    FVEC3 rotation;
    GetRotation(&rotation);
    const float difference = AngleDifference(rotation.y, target);
    if (Type == HLOT_SOLDIER) RequestAction(reversed ? 29 : 28);
    else RequestAction(reversed ? 12 : 11);
    float step = 2.0f * GetTurnRate();
    // The cheaper test first: a unit not drawn of late needs no leaf.
    const QuadNode* cell = FramesSinceDrawn() <= 2 ? NavLeafAt(*from, OwnLeaf) : nullptr;
    if (cell != nullptr && cell->IsWalkable()) {
        // Eases the turn as it nears its end. A difference of 180 degrees keeps the full step, and
        // 60 gives t = 1/3, the sine of 30 degrees, hence half the step. Units not drawn lately or
        // off walkable ground skip this and turn at the full rate.
        const float t = std::fabs(difference) / 180.0f;
        step *= FastSin((t < 1.0f ? t : 1.0f) * 90.0f * kDegreesToRadians);
        // The sine goes to 0 with the difference, so without this floor the last few degrees would
        // take ever longer.
        if (step < 0.33f) step = 0.33f;
    }
    *yaw = ApproachAngle(*yaw, target, step * GameFrameTime(), 0.0f, 1);
    return difference;
}

// The second test catches a unit that went past without coming within range: with a StartDistance
// of 300, being 301 from the start counts, whatever the direction. It needs the start and distance
// that StartMoveTo records.
int CHLOUnit::HasArrivedOrPassed(float range) const
{
    FVEC3 here;
    GetPosition(&here);
    if (Vec3Length(Vec3Sub(Destination, here)) <= range) return 1;
    return Vec3Length(Vec3Sub(here, MoveStartPosition)) > StartDistance ? 1 : 0;
}

// ---- Waypoint following ----

void CHLOUnit::ArriveAtRouteEnd()
{
    StampWeaponUse();
    RequestStandingRule();
}

// One frame of walking a patrol or route: detours first, then the route step, then the arrival
// tests. An arrival at a waypoint (kind 1) picks the next one, and at a steering point (kind 2)
// the next point or the route's end. UpdateProgress then checks for straying. position and
// rotation may be rewritten for the caller.
void CHLOUnit::UpdateWaypointFollowing(FVEC3* position, float yawDifference, FVEC3* rotation)
{
    if (position == nullptr || rotation == nullptr) return;
    if (Action != FOLLOW_WAYPOINTS && MoveInfo.GetStatus() != MOVE_HAS_ROUTE) return;
    // Cleared each time and set again if the route step changes the goal; UpdateProgress leaves
    // out its slowing in that frame.
    DestinationMoved = 0;
    // Doors swung into the way and parked vehicles across it are walked round (one at a time).
    if (ObstacleVehicle == nullptr && FindBlockingDoor() != nullptr) {
        DetourAroundDoor();
    } else if (BlockingDoor == nullptr) {
        FindBlockingVehicle();
        DetourAroundVehicle();
    }
    // Walking to a detour point is no arrival on the route: the detour hands the goal back.
    if ((BlockingDoor != nullptr || ObstacleVehicle != nullptr) && AvoidanceSide != 2) return;
    const uint32_t now = GameMilliseconds();

    if (FollowRouteStep(*position)) DestinationMoved = 1;

    const FVEC3 toDestination = unitorders::Ground(Vec3Sub(Destination, *position));
    const float arrival = MoveMode == 3 ? unitorders::kRunArrival : unitorders::kWalkArrival;
    // A latch: once near, the unit stays near until SetDestination clears it, so being pushed back
    // out of the arrival distance does not undo it.
    if (!NearDestination && Vec3Length(Vec3Sub(Destination, *position)) < arrival) NearDestination = 1;

    bool arrived = false;
    if (MoveInfo.answered) {
        // Consumed at once, so one answer counts as one arrival.
        MoveInfo.answered = 0;
        if (Action == FOLLOW_WAYPOINTS) WaypointRoutePending = 1;
        arrived = true;
    } else if (MoveInfo.GetStatus() == MOVE_HAS_ROUTE && MoveInfo.IsOnLastPoint() && NearDestination) {
        arrived = true;
    } else if (Vec3LengthSq(MoveDirection) == 0.0f || Vec3LengthSq(toDestination) == 0.0f) {
        // The unit has crossed the line through the destination square to the walk. Heading +z to
        // z = 100 and standing at z = 101, the remaining vector is -1 and the product negative.
        // This ends a walk that passes to the side without coming near.
        arrived = true;
    } else if (Vec3Dot(toDestination, MoveDirection) < 0.0f) {
        arrived = true;
    }

    if (arrived) {
        if (DestinationKind == 1) {
            // Kept apart because Waypoint moves on below, while the wait and the event belong to
            // the one just reached. At the end of the patrol Waypoint becomes -1, which makes
            // HandleActionAfterArrival end it.
            const int32_t reached = Waypoint;
            WaitUntil = now + unitorders::WaypointWait(reached);
            Waypoint = unitorders::NextWaypoint(reached);
            // Between 6 and 10 seconds from now: a draw of 3.0 gives 5000 + 3000 milliseconds.
            if (Waypoint >= 0)
                NextIdleDecisionTime = now + 5000 + static_cast<uint32_t>(1000.0f * RandFloatRange(1.0f, 5.0f));
            TellLevel(unitorders::kEventWaypointReached, {ID, reached});
            // Read again after the level has been told, so the caller goes on with the placement
            // the unit has after that event.
            GetPosition(position);
            GetRotation(rotation);
        } else if (DestinationKind == 2) {
            // Zero means that the route has further points: HandleActionAfterArrival makes the
            // next one the destination and the walk goes on. Otherwise this was the end of the
            // route.
            if (!AdvanceAtSteeringPoint()) {
                HandleActionAfterArrival();
                UpdateProgress(yawDifference);
                return;
            }
            ArriveAtRouteEnd();
            if (WaypointRoutePending == 1) {
                const int32_t reached = Waypoint;
                WaitUntil = now + unitorders::WaypointWait(reached);
                const int32_t next = unitorders::NextWaypoint(reached);
                if (next >= 0) {
                    SetWaypoint(next);
                    RouteSearch.Reset();
                    if (Action != STUCK_WHILST_ROUTING && Action != FOLLOW_WAYPOINTS) {
                        FacePending = 0;
                        Action = FOLLOW_WAYPOINTS;
                        ActionTime = now;
                    }
                } else {
                    SetWaypoint(-1);
                }
                const FVEC3* at = unitorders::WaypointPosition(reached);
                // A route can end short of the waypoint it was meant for. The level hears of the
                // waypoint only if the unit stands within 150 units of it.
                if (at != nullptr && Vec3Length(Vec3Sub(*at, *position)) <= 150.0f) {
                    TellLevel(unitorders::kEventWaypointReached, {ID, reached});
                    GetPosition(position);
                    GetRotation(rotation);
                }
            }
            const bool patrolGoesOn = WaypointRoutePending == 1 && Action == FOLLOW_WAYPOINTS;
            WaypointRoutePending = 0;
            // The next waypoint behind a wall is routed to as well.
            if (patrolGoesOn) RouteToWaypoint();
            return;
        }
        HandleActionAfterArrival();
    }
    UpdateProgress(yawDifference);
}

// Decides what follows an arrival from the current action. Patrols and routes get their next goal,
// a patrol without a next waypoint changes to holding its position, and the standing actions ask
// again for their standing rule.
void CHLOUnit::HandleActionAfterArrival()
{
    switch (Action) {
    case FOLLOW_WAYPOINTS:
        if (unitorders::WaypointPosition(Waypoint) != nullptr) {
            StartMoveTo(unitorders::WaypointPosition(Waypoint));
            DestinationKind = 1;
            // A next waypoint behind a wall is reached by a route over the markers; the patrol
            // goes on from it when the route ends there.
            RouteToWaypoint();
        } else {
            RouteSearch.Reset();
            FacePending = 0;
            // Set directly instead of through SettleAction, whose rule requests for soldiers are
            // not made here; the standing rule is requested below once the level has heard of the
            // patrol's end.
            Action = HOLD_POSITION;
            ActionTime = GameMilliseconds();
            TellLevel(unitorders::kEventPatrolEnded, {ID});
            if (g_pEnvironment != nullptr && (g_pEnvironment->GetFlags() & unitorders::kBaseRotationFlag) != 0)
                GetRotation(&BaseRotation);
            DestinationKind = 0;
            RequestStandingRule();
        }
        break;
    case FOLLOW_ROUTE:
        if (MoveInfo.GetWaypoint() != nullptr) {
            StartMoveTo(MoveInfo.GetWaypoint());
            DestinationKind = 2;
        }
        break;
    case HOLD_POSITION:
    case ROUTE_SCANNING:
    case WAITING_FOR_ROUTER:
    case TURN_ON_SPOT_TO_LEADERS_ORIENTATION:
    case TURN_ON_SPOT_TO_FACE_TARGET:
    case TURN_ON_SPOT_TO_FACE_POSITION:
    case TURN_ON_SPOT_TO_BASE_ROTATION:
    case DO_NOTHING:
    case CLIMB_UP_LADDER:
    case CLIMB_DOWN_LADDER: RequestStandingRule(); break;
    default: break;
    }
}

// Slows a turning unit off walkable ground, then checks how far it has strayed from the line of
// its move. A unit too far off starts a new line from here, and gets a new route if it is on a
// patrol with no clear line to its waypoint, or on a route.
void CHLOUnit::UpdateProgress(float yawDifference)
{
    FVEC3 here;
    GetPosition(&here);
    if (!NavIsWalkable(here, OwnLeaf) && !DestinationMoved)
        UpdateMoveSpeed(-1050.0f * FastSin(std::fabs(yawDifference) / 180.0f * 90.0f * kDegreesToRadians));
    if (Action == HOLD_POSITION) return;
    // Both directions point away from the start, and the distance walked times the sine of their
    // angle is the distance from the line. From (0,0,0) to (0,0,400), a unit at (130,0,300) is 130
    // off and counts as strayed; at (120,0,300) it does not.
    const FVEC3 a = unitorders::UnitOrZero(Vec3Sub(MoveStartPosition, here));
    const FVEC3 b = unitorders::UnitOrZero(Vec3Sub(MoveStartPosition, Destination));
    if (Vec3LengthSq(a) == 0.0f || Vec3LengthSq(b) == 0.0f) return;
    float cosine = Vec3Dot(a, b);
    // Rounding can take the product just beyond 1, where acos gives NaN. The comparison with NaN
    // below would be false, and a unit exactly on its line would count as strayed.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    const float s = Vec3Length(Vec3Sub(here, MoveStartPosition));
    if (s * std::sin(std::acos(cosine)) <= unitorders::kStrayDistance) return;
    RequestStandingRule();
    // The line is measured from here from now on; with the old start the unit would count as
    // strayed again in the next frame.
    MoveStartPosition = here;
    if (Action == FOLLOW_WAYPOINTS) {
        const FVEC3* target = unitorders::WaypointPosition(Waypoint);
        if (target != nullptr && !NavIsClearLine(here, *target)) {
            MoveTo(target, 0xFFFF, 0);
            WaypointRoutePending = 1;
        }
    } else if (Action == FOLLOW_ROUTE) {
        if (!ReissueRoute()) {
            RouteSearch.Reset();
            if (Action != STUCK_WHILST_ROUTING && Action != HOLD_POSITION) {
                FacePending = 0;
                ActionTime = GameMilliseconds();
                Action = HOLD_POSITION;
            }
        }
    }
}

// ---- Separation and queuing ----

int CHLOUnit::ComputeSeparation(FVEC3* direction, float* strength)
{
    // Sums the pushes away from nearby soldiers and dogs into a flat direction and a strength,
    // both zero on an early exit. The result is not a success flag: 1 means that a repeller covers
    // this spot, and 0 is returned in the other cases, with or without a push.
    if (direction == nullptr || strength == nullptr) return 0;
    *direction = FVEC3{};
    *strength = 0.0f;
    const bool local = IsLocallyControlled() != 0;
    if (GetMoveSpeed() == 0.0f && !local) return 0;
    FVEC3 here;
    GetPosition(&here);
    const CHLO* player = unitorders::LocalPlayerUnit();
    // Separation is worked out for the locally controlled unit and for those near it; units
    // farther away do without, which also saves them the walk through the lists.
    bool near = local;
    if (!near && player != nullptr) {
        FVEC3 at;
        player->GetPosition(&at);
        const float reach = Type == HLOT_ANIMAL ? unitorders::kDogSeparationRadius : unitorders::kSeparationRadius;
        near = Vec3LengthSq(Vec3Sub(at, here)) <= reach * reach;
    }
    if (!near) return 0;
    if (!local && g_pRepellerManager != nullptr && g_pRepellerManager->IsRepelled(here)) return 1;
    if (g_pHLOManager == nullptr) return 0;
    const float radius = unitorders::IsWindy() ? unitorders::kWindySeparationRadius : unitorders::kSeparationRadius;
    FVEC3 push{};
    float factor = 1.25f;
    for (int p = 0; p < kHLOPlayers; ++p) {
        for (CHLO* other = g_pHLOManager->GetActiveList(p, HLOT_SOLDIER); other != nullptr; other = other->Next) {
            // The order matters: IsUnit has to hold before the cast that reads Life. Dead units
            // and units in a seat do not push.
            if (other == this || !other->IsUnit() || static_cast<CHLOUnit*>(other)->Life <= 0.0f || unitorders::IsSeated(other))
                continue;
            FVEC3 at;
            other->GetPosition(&at);
            const FVEC3 away = Vec3Sub(here, at);
            const float d = Vec3Length(away);
            if (d >= radius) continue;
            // Falls with the square from 1 at contact to 0 at the radius: at 112.5 of 225 the
            // weight is 0.25. Close neighbours also raise the factor for the whole push; at a
            // distance of 45 the weight is 0.64 and the factor 1.73.
            float w = (1.0f - d / radius) * (1.0f - d / radius);
            if (d < unitorders::kCloseSeparation) factor = w * 0.75f + 1.25f;
            const CHLOGrunt* soldier = AsGrunt(other);
            if (soldier != nullptr && soldier->MovementState == unitorders::kSquashedState) w *= 0.5f;
            push = Vec3Add(push, Vec3Scale(unitorders::UnitOrZero(away), w));
        }
        for (CHLO* dog = g_pHLOManager->GetActiveList(p, HLOT_ANIMAL); dog != nullptr; dog = dog->Next) {
            if (dog == this) continue;
            FVEC3 at;
            dog->GetPosition(&at);
            const FVEC3 away = Vec3Sub(here, at);
            const float d = Vec3Length(away);
            if (d >= unitorders::kDogSeparationRadius) continue;
            // The same fall-off for the dog radius, 0.004 being 1/250: at 125 units the weight is
            // 0.25.
            const float w = (1.0f - d * 0.004f) * (1.0f - d * 0.004f);
            push = Vec3Add(push, Vec3Scale(unitorders::UnitOrZero(away), w));
        }
    }
    // The push steers the walk over the ground: its vertical part would drive a unit below
    // another (one standing on a seated unit's lap beside it) down into the floor, or lift it
    // off the floor into a fall.
    push = Vec3Scale(unitorders::Ground(push), factor);
    *strength = Vec3Length(push);
    *direction = unitorders::UnitOrZero(push);
    return 0;
}

int CHLOUnit::PickRandomMarker(FVEC3* out) const
{
    const uint32_t count = g_pMarkerManager != nullptr ? g_pMarkerManager->GetCount() : 0;
    if (count == 0 || out == nullptr) return 0;
    *out = g_pMarkerManager->GetMarkerPosition(static_cast<uint32_t>(RandIntBelow(static_cast<int32_t>(count))));
    return 1;
}

// Tells whether a moving unit ahead is going the same way along the link this unit is on. Missing
// route data gives 0, so a unit does not wait for lack of information.
int CHLOUnit::IsWayAheadBlocked(float radius)
{
    if (MoveInfo.GetStatus() != MOVE_HAS_ROUTE || g_pHLOManager == nullptr || g_pMarkerManager == nullptr) return 0;
    const int32_t markerIndex = MoveInfo.HasNearestMarker() ? MoveInfo.GetNearestMarker() : MoveInfo.GetCurrentMarker();
    if (markerIndex < 0) return 0;
    const CRouteMarker* marker = g_pMarkerManager->GetMarker(static_cast<uint32_t>(markerIndex));
    if (marker == nullptr) return 0;
    const int32_t next = MoveInfo.GetNextMarker();
    if (next < 0 || g_pMarkerManager->GetMarker(static_cast<uint32_t>(next)) == nullptr) return 0;
    // Finds the link from the unit's marker to its next one. Links longer than 400 are passed
    // over, except in windy weather.
    const CRouteLink* link = nullptr;
    for (const CRouteLink& l : marker->links)
        if (l.neighbour != kNoMarker && l.neighbour == next) link = &l;
    // The link's length is its weight field.
    if (link == nullptr || (link->weight > unitorders::kLongLink && !unitorders::IsWindy())) return 0;
    FVEC3 here;
    GetPosition(&here);
    const FVEC3 a = unitorders::UnitOrZero(unitorders::Ground(Vec3Sub(Destination, here)));
    for (int p = 0; p < kHLOPlayers; ++p) {
        for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
            for (CHLO* o = g_pHLOManager->GetActiveList(p, type); o != nullptr; o = o->Next) {
                if (o == this || !o->IsUnit()) continue;
                const auto* other = static_cast<const CHLOUnit*>(o);
                // A unit that is already queuing does not count, so those waiting in a queue are
                // not by themselves a reason for others to wait.
                if (other->Life <= 0.0f || !other->HasMoved() || other->Action == QUEUING) continue;
                FVEC3 at;
                other->GetPosition(&at);
                if (Vec3LengthSq(Vec3Sub(at, here)) > radius * radius) continue;
                const FVEC3 b = unitorders::UnitOrZero(unitorders::Ground(Vec3Sub(at, here)));
                const FVEC3 c = unitorders::UnitOrZero(unitorders::Ground(Vec3Sub(other->Destination, at)));
                // The other must lie within 60 degrees of the heading and be bound for the same
                // half of the ground. Heading +z, a unit 30 to the side and 40 ahead gives 0.8 and
                // passes the first test; if its own goal lies back towards -z the second fails.
                // Units at the same spot give 0 and do not block.
                if (Vec3Dot(a, b) > 0.5f && Vec3Dot(a, c) > 0.0f) return 1;
            }
        }
    }
    return 0;
}

void CHLOUnit::GetGroupSteering(FVEC3* push, float* speedChange) const
{
    if (push == nullptr || speedChange == nullptr) return;
    *push = FVEC3{};
    *speedChange = 0.0f;
    CCollectiveGroup* group = nullptr;
    // An index of kCollectiveMembers or more means that the unit is in no group; both results then
    // stay zero.
    if (g_pCollectiveManager == nullptr || g_pCollectiveManager->FindMember(this, &group) >= kCollectiveMembers ||
        group == nullptr)
        return;
    FVEC3 here;
    GetPosition(&here);
    FVEC3 separation{};
    float speeds = 0.0f;
    for (CHLOUnit* member : group->members) {
        if (member == nullptr || member == this) continue;
        speeds += member->Probe.speed;
        FVEC3 at;
        member->GetPosition(&at);
        const FVEC3 offset = Vec3Sub(at, here);
        const float d2 = Vec3LengthSq(offset);
        // 15625 is 125 squared, and 0.000064 its inverse. The factor falls from 1 at no distance
        // to 0 at 125; at 62.5 it is 1 - sin(22.5 degrees), about 0.62. It scales the offset
        // itself, so a member at the same spot adds nothing.
        if (d2 < 15625.0f) separation = Vec3Sub(separation, Vec3Scale(offset, 1.0f - std::sin(d2 * 0.000064f * 1.5708f)));
    }
    // Over the ground only, as the separation's push (a member above would press the unit down).
    *push = Vec3Scale(unitorders::Ground(separation), 0.008f);
    if (group->memberCount > 0)
        *speedChange = (speeds / static_cast<float>(group->memberCount) - 2.0f * Probe.speed) * 0.05f;
}
