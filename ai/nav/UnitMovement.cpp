// The unit's movement order and what carries it out: walking straight or routing over the route
// markers, waiting for the router's budget, scanning for the nearest markers when the unit or its
// target stands where no marker serves, keeping routes inside the unit's search regions, and the
// route following of destination type 2 that the kinds' updates call.
#include <cmath>

#include "ai/AIPartScope.h"
#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/Vector.h"
#include "ai/nav/MoveInfo.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "world/RegionManager.h"

namespace unitmovement {

constexpr int32_t kRuleSettle = 269;
constexpr int32_t kRuleMoved = 27;
// MoveTo treats a new target no farther than this from the current route destination as the same
// order, so the running route or scan carries on instead of being planned afresh.
constexpr float kSameTarget = 50.0f;
// In milliseconds, the unit of GameMilliseconds, and measured from LastRouteRequest.
constexpr uint32_t kCostRaiseInterval = 1000;
constexpr float kRegionPullBack = 200.0f;
constexpr float kShortLastLeg = 100.0f;
constexpr int32_t kEventRouteEnded = 12;

bool IsNaN(const FVEC3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// Height is dropped, so the result compares headings only. Two points in the same vertical column
// give the zero vector, which avoids a division by zero and makes a later dot product 0.
FVEC3 HorizontalUnit(const FVEC3& from, const FVEC3& to)
{
    const FVEC3 d{to.x - from.x, 0.0f, to.z - from.z};
    const float length = Vec3Length(d);
    return length > 0.0f ? Vec3Scale(d, 1.0f / length) : FVEC3{};
}

// The result is null while there is no region manager. RegionUnionExit dereferences it without a
// test, which holds because its indexes come from a point check that IsPointInRegion has accepted.
const _REGION* RegionOf(int32_t key)
{
    return g_pRegionManager != nullptr ? g_pRegionManager->FindRegion(static_cast<uint32_t>(key)) : nullptr;
}

// Where the segment from start (inside the region) to end leaves it; the end when it never does.
FVEC3 SegmentExit(const _REGION& region, const FVEC3& start, const FVEC3& end)
{
    if (region.kind == REGION_BOX) {
        FVEC3 point;
        return region.box.IntersectSegment(start, end, point) != 0 ? point : end;
    }
    // A sphere: the later crossing of |start + t d - c| = r along the segment.
    const FVEC3 d = Vec3Sub(end, start);
    const FVEC3 m = Vec3Sub(start, region.sphere.centre);
    const float a = Vec3Dot(d, d);
    // Start and end coincide, so there is no direction to solve for and the division by 2a below
    // would fail.
    if (a == 0.0f) return end;
    const float b = 2.0f * Vec3Dot(m, d);
    const float c = Vec3Dot(m, m) - region.sphere.radius * region.sphere.radius;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return end;
    // The larger root is the way out, since the start lies inside. With radius 10 around the
    // origin, a start at the centre and an end at (20, 0, 0), a is 400, b is 0 and c is -100, so t
    // is 400 / 800 = 0.5 and the exit is (10, 0, 0).
    const float t = (-b + std::sqrt(disc)) / (2.0f * a);
    // A t above 1 means that the segment stops before it reaches the surface, so its own end is
    // the answer.
    if (t < 0.0f || t > 1.0f) return end;
    return Vec3Add(start, Vec3Scale(d, t));
}

}  // namespace unitmovement


// ---- Search regions ----

static int InAnyRegion(const CHLOUnit& unit, const FVEC3& point)
{
    // The loop stops at kUnitSearchRegions entries even if the unit's count is larger. A count of
    // zero answers 0 here, so callers test for "no regions set" first, because that case means no
    // restriction.
    const int32_t count = unit.SearchRegionCount < kUnitSearchRegions ? unit.SearchRegionCount : kUnitSearchRegions;
    for (int32_t i = 0; i < count; ++i)
        if (IsPointInRegion(unitmovement::RegionOf(unit.SearchRegions[i]), point)) return 1;
    return 0;
}

// The index of the first listed region holding the point, or -1.
static int32_t FirstRegionHolding(const CHLOUnit& unit, const FVEC3& point)
{
    const int32_t count = unit.SearchRegionCount < kUnitSearchRegions ? unit.SearchRegionCount : kUnitSearchRegions;
    for (int32_t i = 0; i < count; ++i)
        if (IsPointInRegion(unitmovement::RegionOf(unit.SearchRegions[i]), point)) return i;
    return -1;
}

// Where the segment leaves the union of the regions, starting in region `first`, each region
// visited once (so at most eight), pulled back along the segment's horizontal direction.
static FVEC3 RegionUnionExit(const CHLOUnit& unit, int32_t first, const FVEC3& start, const FVEC3& end)
{
    const int32_t count = unit.SearchRegionCount < kUnitSearchRegions ? unit.SearchRegionCount : kUnitSearchRegions;
    bool visited[kUnitSearchRegions] = {};
    int32_t current = first;
    FVEC3 exit = start;
    // Each pass moves the exit to the edge of the current region, then looks for an unvisited
    // region that also holds that point. Where two regions overlap, the walk continues through the
    // second one, and it ends at the first edge that no unvisited region covers.
    while (current >= 0) {
        visited[current] = true;
        exit = unitmovement::SegmentExit(*unitmovement::RegionOf(unit.SearchRegions[current]), exit, end);
        current = -1;
        for (int32_t i = 0; i < count; ++i) {
            if (visited[i] || !IsPointInRegion(unitmovement::RegionOf(unit.SearchRegions[i]), exit)) continue;
            current = i;
            break;
        }
    }
    // The direction is taken from the whole segment, not from the last piece, and it is
    // horizontal, so the pull-back leaves the exit's height alone. A purely vertical segment gets
    // no pull-back.
    const FVEC3 back = unitmovement::HorizontalUnit(start, end);
    return Vec3Sub(exit, Vec3Scale(back, unitmovement::kRegionPullBack));
}

// Walks the route in order and shortens it at the first point outside all the regions: that point
// gives way to the place where its leg leaves them, and the rest is cut off. A unit without
// regions keeps its route whole. If the unit itself stands outside them all, the route is cleared
// and the answer is 0.
int CHLOUnit::ConfineRouteToRegions()
{
    if (SearchRegionCount <= 0) return 1;
    FVEC3 here;
    GetPosition(&here);
    const uint32_t length = MoveInfo.GetLength();
    for (uint32_t i = 0; i < length; ++i) {
        const FVEC3 point = MoveInfo.GetRoutePoint(i);
        if (InAnyRegion(*this, point)) continue;
        const int32_t first = FirstRegionHolding(*this, here);
        if (first < 0) {
            MoveInfo.ClearRoute();
            return 0;
        }
        // The first entry has no predecessor, so its leg begins where the unit stands.
        const FVEC3 from = i == 0 ? here : MoveInfo.GetRoutePoint(i - 1);
        MoveInfo.SetRouteDestination(RegionUnionExit(*this, first, from, point));
        MoveInfo.CutRoute(i);
        return 1;
    }
    return 1;
}

// ---- Shared steps ----

void CHLOUnit::ClearObstacleState()
{
    ObstacleVehicle = nullptr;
    BlockingDoor = nullptr;
    // 2 is the value for "no detour": FollowRouteStep refuses to move on to the next point while
    // this holds anything else.
    AvoidanceSide = 2;
}

// Switches the state without asking whether the unit is stuck, so callers that must not disturb
// STUCK_WHILST_ROUTING test Action beforehand. Action is assigned last because the first line
// still needs the old state.
void CHLOUnit::EnterAIState(int32_t state)
{
    if (Action != STUCK_WHILST_ROUTING) FacePending = 0;
    RouteSearch.Reset();
    if (Type == HLOT_SOLDIER && !IsLocallyControlled()) {
        RequestAction(unitmovement::kRuleSettle);
        if (HasMoved()) RequestAction(unitmovement::kRuleMoved);
    }
    // UpdateMovementOrders measures the two seconds of stuck recovery from this stamp, so it has
    // to be renewed with every change of state.
    ActionTime = GameMilliseconds();
    Action = state;
}

// Starts the unit on the route already stored in MoveInfo, so the route must be set, confined and
// trimmed before this call. A locally controlled unit gets no destination from here, only the
// state change.
void CHLOUnit::BeginRoute()
{
    ClearObstacleState();
    if (!IsLocallyControlled() && MoveInfo.GetStatus() == MOVE_HAS_ROUTE && MoveInfo.GetWaypoint() != nullptr) {
        StartMoveTo(MoveInfo.GetWaypoint());
        DestinationKind = 2;
    }
    RouteDone = 0;
    // A stuck unit keeps its state: the stuck recovery owns its way out.
    if (Action == STUCK_WHILST_ROUTING) return;
    FacePending = 0;
    RouteSearch.Reset();
    if (!IsLocallyControlled() && Type == HLOT_SOLDIER) RequestAction(unitmovement::kRuleSettle);
    // A vehicle drives its new route (its driver's orders come here too).
    if (!IsLocallyControlled() && Type == HLOT_VEHICLE) static_cast<CHLOVehicle*>(this)->VehicleAction = VA_FOLLOW_ROUTE;
    ActionTime = GameMilliseconds();
    Action = FOLLOW_ROUTE;
}

// Drops the first route entry when it lies behind the unit and the second ahead, so a unit
// does not turn back to a marker it has passed.
static void SkipMarkerBehind(CHLOUnit& unit, const FVEC3& here)
{
    CMoveInfo& move = unit.MoveInfo;
    const CMarkerManager* markers = g_pMarkerManager;
    if (move.GetLength() < 2 || markers == nullptr) return;
    const uint16_t m0 = move.GetEntry(0), m1 = move.GetEntry(1);
    // An entry of kRouteToPoint names a plain point, not a marker, so there is no marker position
    // to compare and the route stays as it is.
    if (m1 == kRouteToPoint || markers->GetMarker(m1) == nullptr || markers->GetMarker(m0) == nullptr) return;
    const bool walkable = g_pQuadTree == nullptr || g_pQuadTree->IsWalkableFast(here) != 0;
    const bool quad0 = (markers->GetMarker(m0)->flags & RMF_QUADTREE) != 0;
    const bool quad1 = (markers->GetMarker(m1)->flags & RMF_QUADTREE) != 0;
    // With the unit on walkable ground and both markers flagged RMF_QUADTREE, the first entry is
    // kept whatever the facing.
    if (walkable && quad0 && quad1) return;
    FVEC3 rotation;
    unit.GetRotation(&rotation);
    const float yaw = rotation.y * kDegreesToRadians;
    // Yaw 0 faces along +z and yaw 90 along +x.
    const FVEC3 facing{std::sin(yaw), 0.0f, std::cos(yaw)};
    const FVEC3 a = unitmovement::HorizontalUnit(here, markers->GetMarkerPosition(m0));
    const FVEC3 b = unitmovement::HorizontalUnit(here, markers->GetMarkerPosition(m1));
    // The limits are cosines: 0.5 is 60 degrees off the facing and 0.25 about 75. A first marker
    // straight to the side (0) followed by one 45 degrees off (0.71) is dropped, while a first
    // marker 30 degrees off (0.87) is kept.
    if (Vec3Dot(facing, a) < 0.5f && Vec3Dot(facing, b) >= 0.25f) move.Advance(0);
}

// ---- The order ----

int CHLOUnit::MoveTo(const FVEC3* targetIn, uint16_t goalMarker, int force)
{
    // Tries the cheap answers first: a straight walk, then the route already running, then a wait
    // for the router, then a marker scan, and only then a search. An answer of 1 means the order
    // was taken up, which includes waiting and scanning.
    if (targetIn == nullptr || unitmovement::IsNaN(*targetIn)) return 0;
    FVEC3 target = *targetIn;
    // Any new order cancels the pending return to a waypoint walk; ReissueRoute saves the value
    // around its call and puts it back.
    WaypointRoutePending = 0;
    FVEC3 here;
    GetPosition(&here);
    if (ObstacleVehicle != nullptr || BlockingDoor != nullptr) ObstacleVehicle = BlockingDoor = nullptr;

    // A driver that no player controls hands the order to its vehicle.
    if (Type == HLOT_SOLDIER && !IsLocallyControlled()) {
        const CHLOGrunt* soldier = AsGrunt(this);
        if (soldier != nullptr && soldier->Vehicle != nullptr && soldier->Vehicle->GetCrew(0) == this)
            return soldier->Vehicle->MoveTo(&target, goalMarker, 0);
    }
    // force overrides this check alone. The bounds test and everything after it apply to forced
    // orders too.
    if (CanMove() == 0 && force == 0) return 0;
    const CQuadTree* tree = g_pQuadTree;
    if (tree != nullptr && tree->IsInBounds(target) == 0) return 0;
    // A unit off walkable ground that already has a route keeps it. The order is answered with 1,
    // but the new target is not stored.
    if (tree != nullptr && tree->IsWalkableFast(here) == 0 && (Action == FOLLOW_ROUTE || Action == ROUTE_SCANNING) &&
        MoveInfo.GetStatus() == MOVE_HAS_ROUTE)
        return 1;

    MoveEnded = 0;
    MoveInfo.SetReversed(0);
    if (NavIsClearLine(here, target)) {
        MoveInfo.SetDirectRoute(target);
        if (Type == HLOT_SOLDIER && CanBackUpTo(&target, 0) != 0) MoveInfo.SetReversed(1);
        // The target lies outside the search regions, so the walk is shortened to the last
        // reachable spot inside them, and the direct route set above is replaced to match.
        if (SearchRegionCount > 0 && !InAnyRegion(*this, target)) {
            const int32_t first = FirstRegionHolding(*this, here);
            if (first < 0) {
                // Outside every region with a target outside too: the unit stays.
                SetDestination(&here);
                MoveInfo.SetDirectRoute(here);
                return 1;
            }
            target = RegionUnionExit(*this, first, here, target);
            MoveInfo.SetDirectRoute(target);
        }
        StartMoveTo(&target);
        BeginRoute();
        return 1;
    }

    const uint32_t now = GameMilliseconds();
    const FVEC3 routeDestination = MoveInfo.GetDestination();
    const bool following = MoveInfo.GetStatus() == MOVE_HAS_ROUTE && Action == FOLLOW_ROUTE;
    if ((Action == ROUTE_SCANNING || following) && Vec3Length(Vec3Sub(target, routeDestination)) <= unitmovement::kSameTarget) {
        LastRouteRequest = now;
        return 1;
    }
    CRouter* router = g_pRouter;
    const CMarkerManager* markers = g_pMarkerManager;
    if (router == nullptr || markers == nullptr || MoveInfo.AllocMemory() == 0) return 0;
    // The target is stored before waiting because UpdateMovementOrders calls ReissueRoute each
    // frame in this state, and that reads the destination back from MoveInfo.
    if (router->CanSearch() == 0) {
        MoveInfo.SetRouteDestination(target);
        ClearObstacleState();
        if (Action != STUCK_WHILST_ROUTING && Action != WAITING_FOR_ROUTER) EnterAIState(WAITING_FOR_ROUTER);
        return 1;
    }

    // 0xFFFF stands for "no marker". The start comes from the leaf under the unit if it is
    // walkable, then from the remembered nearest marker, and last from the marker of the route
    // being followed.
    uint16_t start = 0xFFFF;
    const QuadNode* hereLeaf = NavLeafAt(here);
    if (hereLeaf != nullptr && hereLeaf->IsWalkable()) start = hereLeaf->marker;
    else if (MoveInfo.HasNearestMarker()) start = MoveInfo.GetNearestMarker();
    else if (Action == FOLLOW_ROUTE && MoveInfo.GetStatus() == MOVE_HAS_ROUTE) start = MoveInfo.GetCurrentMarker();
    uint16_t goal = goalMarker;
    if (goal == 0xFFFF) {
        const QuadNode* targetLeaf = NavLeafAt(target);
        if (targetLeaf != nullptr && targetLeaf->IsWalkable()) goal = targetLeaf->marker;
    }
    // An index without a marker behind it is turned back into "none", so it leads to a scan rather
    // than into the search.
    if (start != 0xFFFF && markers->GetMarker(start) == nullptr) start = 0xFFFF;
    if (goal != 0xFFFF && markers->GetMarker(goal) == nullptr) goal = 0xFFFF;
    if (start == 0xFFFF || goal == 0xFFFF) {
        // Whichever end is already known goes along with the request, and UpdateRouteScan then
        // skips the phase that would look for it.
        MoveInfo.RequestScan(target, start, goal);
        ClearObstacleState();
        if (Action != STUCK_WHILST_ROUTING && Action != ROUTE_SCANNING) EnterAIState(ROUTE_SCANNING);
        return 1;
    }
    if (!MoveInfo.HasNearestMarker()) MoveInfo.SetNearestMarker(start, here);

    uint32_t flags = 0;
    // The stamp moves only when the flag is not set. With a request stamped at 5000, an order at
    // 5600 gets ROUTEF_NO_COST and leaves the stamp alone; one at 6100 is 1100 later, so it goes
    // without the flag and becomes the new stamp.
    if (LastRouteRequest != 0 && now - LastRouteRequest <= unitmovement::kCostRaiseInterval) flags |= ROUTEF_NO_COST;
    else LastRouteRequest = now;
    const int32_t status = router->Search(start, goal, 1);
    LastRouterStatus = status;
    MovementObserveSearch(this, status);
    // Leaves before SetRoute and BeginRoute, so a failed search changes neither the stored route
    // nor Action.
    if (status == ROUTE_BUSY || status == ROUTE_NONE) return 0;
    if (status == ROUTE_PARTIAL) flags |= ROUTEF_END_AT_MARKER;
    const int cut = MoveInfo.SetRoute(here, target, flags, router);
    ConfineRouteToRegions();
    if (Type == HLOT_SOLDIER && CanBackUpTo(&target, 1) != 0) MoveInfo.SetReversed(1);
    SkipMarkerBehind(*this, here);
    BeginRoute();
    // A partial or cut route has been started all the same, so 0 from here does not mean that the
    // unit stands still.
    return status == ROUTE_FOUND && cut == 0 ? 1 : 0;
}

// Runs in phases, at most one per call: 1 finds the marker near the unit, 2 the one near the
// destination, 3 searches between them. A scan that has not finished leaves the phase unchanged
// and goes on at the next call.
void CHLOUnit::UpdateRouteScan()
{
    if (Life <= 0.0f) return;
    FVEC3 here;
    GetPosition(&here);
    const uint32_t phase = MoveInfo.GetScanPhase();
    if (phase == 1) {
        if (MoveInfo.GetSourceMarker() != 0xFFFF) {
            MoveInfo.SetScanPhase(2);
        } else if (MoveInfo.IsScanValid(0, &here) ||
                   MoveInfo.ScanForNearestMarker(ParentInstance, here, kScanBudget, 0) != 0) {
            const uint16_t source = MoveInfo.GetScanResult(0, 1);
            // A finished scan may still have found nothing. The phase advances even then, but
            // 0xFFFF is not stored as the nearest marker.
            MoveInfo.SetSourceMarker(source);
            if (source != 0xFFFF) MoveInfo.SetNearestMarker(source, here);
            MoveInfo.SetScanPhase(2);
        }
        return;
    }
    if (phase == 2) {
        if (MoveInfo.GetGoalMarker() != 0xFFFF) {
            MoveInfo.SetScanPhase(3);
        } else if (MoveInfo.ScanForNearestMarker(ParentInstance, MoveInfo.GetDestination(), kScanBudget, 1) != 0) {
            MoveInfo.SetGoalMarker(MoveInfo.GetScanResult(1, 1));
            MoveInfo.SetScanPhase(3);
        }
        return;
    }
    if (phase != 3) return;
    if (IsLocallyControlled() && IsInState(2) == 0) {
        ClearObstacleState();
        if (Action != STUCK_WHILST_ROUTING && Action != HOLD_POSITION) EnterAIState(HOLD_POSITION);
        return;
    }
    CRouter* router = g_pRouter;
    const int32_t status = router != nullptr ? router->Search(MoveInfo.GetSourceMarker(), MoveInfo.GetGoalMarker(), 1) : ROUTE_NONE;
    LastRouterStatus = status;
    MovementObserveSearch(this, status);
    if (status == ROUTE_BUSY || status == ROUTE_NONE) {
        // No branch above handles phase 4, so the failed search is not repeated on the following
        // frames.
        MoveInfo.SetScanPhase(4);
        return;
    }
    const FVEC3 destination = MoveInfo.GetDestination();
    MoveInfo.SetRoute(here, destination, status == ROUTE_PARTIAL ? ROUTEF_END_AT_MARKER : 0, router);
    ConfineRouteToRegions();
    SkipMarkerBehind(*this, here);
    BeginRoute();
}

// ---- Sending a unit to another object ----

int CHLOUnit::MoveToUnit(CHLOUnit* target, CHLOUnit* mover)
{
    if (target == nullptr || mover == nullptr || target->IsOnLadder() != 0) return 0;
    return MoveToDog(target, mover);
}

int CHLOUnit::MoveToDog(CHLOUnit* target, CHLOUnit* mover)
{
    if (target == nullptr || mover == nullptr) return 0;
    FVEC3 at;
    target->GetPosition(&at);
    uint16_t goal = 0xFFFF;
    // The target's own nearest marker serves as the goal, which spares MoveTo the lookup under the
    // target. It is used only if the marker still exists; otherwise MoveTo finds a goal itself.
    if (target->MoveInfo.HasNearestMarker() && g_pMarkerManager != nullptr &&
        g_pMarkerManager->GetMarker(target->MoveInfo.GetNearestMarker()) != nullptr)
        goal = target->MoveInfo.GetNearestMarker();
    return mover->MoveTo(&at, goal, 0);
}

int CHLOUnit::MoveToHLO(CHLO* target, CHLOUnit* mover)
{
    if (target == nullptr || mover == nullptr) return 0;
    if (target->Type == HLOT_SOLDIER && target->IsUnit()) return MoveToUnit(static_cast<CHLOUnit*>(target), mover);
    if (target->Type == HLOT_ANIMAL && target->IsUnit()) return MoveToDog(static_cast<CHLOUnit*>(target), mover);
    FVEC3 at;
    target->GetPosition(&at);
    // An object may stand on ground that cannot be walked on, so its position is first moved by
    // SnapToMarker, and the order goes to that place.
    if (g_pQuadTree != nullptr && g_pMarkerManager != nullptr && g_pQuadTree->IsWalkable(at) == 0)
        g_pQuadTree->SnapToMarker(&at, *g_pMarkerManager);
    return mover->MoveTo(&at, 0xFFFF, 0);
}

void CHLOUnit::ReplanIfNearestIs(CHLOUnit* unit, int skip)
{
    if (unit == nullptr || skip == 1 || !unit->MoveInfo.HasNearestMarker()) return;
    // Only a unit whose nearest marker is also the last one it visited is sent to plan again.
    if (unit->MoveInfo.GetNearestMarker() != unit->MoveInfo.GetLastVisited()) return;
    unit->ReissueRoute();
}

// ---- Each frame ----

void CHLOUnit::UpdateMovementOrders()
{
    const CAIPartScope aiPart;
    MovementLogUnit(this, LogSnapshot);
    if (Life <= 0.0f) return;
    switch (Action) {
    case WAITING_FOR_ROUTER: ReissueRoute(); break;
    case ROUTE_SCANNING: UpdateRouteScan(); break;
    case ROUTING_RANDOM_DIR: RandomWalkStep = UpdateRandomDirection(); break;
    case STUCK_WHILST_ROUTING:
        if (GameMilliseconds() - ActionTime < 2000) {
            Unstick(0);
        } else {
            // The stuck state must be left before the re-plan: BeginRoute returns early while
            // Action is STUCK_WHILST_ROUTING, and the new route would never be followed.
            // PreviousAction survives this call, so it can still be read below.
            EnterAIState(HOLD_POSITION);
            MoveInfo.ClearNearestMarker();
            MoveInfo.ResetProgress();
            const int fromWaypoints = PreviousAction == FOLLOW_WAYPOINTS && Waypoint >= 0;
            // The waypoint walk goes on once the re-planned route reaches its waypoint.
            if (ReissueRoute() != 0 && fromWaypoints) WaypointRoutePending = 1;
        }
        break;
    default: break;
    }
    if (StuckTime > 2.0f && !IsLocallyControlled()) OnStuck();
}

// Cuts corners: as soon as the point after the current one can be reached in a clear line, the
// unit heads there without first touching the current waypoint.
int CHLOUnit::FollowRouteStep(const FVEC3& position)
{
    // A detour under way keeps its own destination.
    if (DestinationKind != 2 || MoveInfo.GetStatus() != MOVE_HAS_ROUTE || AvoidanceSide != 2) return 0;
    const FVEC3* next = MoveInfo.GetNextPoint();
    if (next == nullptr || !NavIsClearLine(position, *next)) return 0;
    if (MoveInfo.Advance(0) == 0 && MoveInfo.GetWaypoint() != nullptr) StartMoveTo(MoveInfo.GetWaypoint());
    return 1;
}

int CHLOUnit::AdvanceAtSteeringPoint()
{
    // Copied before Advance, which changes the waypoint that the pointer refers to.
    const FVEC3 passed = MoveInfo.GetWaypoint() != nullptr ? *MoveInfo.GetWaypoint() : Destination;
    bool ended = MoveInfo.Advance(1) != 0;
    // A last leg shorter than kShortLastLeg is not walked. If the final point is 50 from the one
    // just passed, the route ends here; at exactly 100 the unit still walks it.
    if (!ended && MoveInfo.IsOnLastLeg() && MoveInfo.GetWaypoint() != nullptr &&
        Vec3Length(Vec3Sub(*MoveInfo.GetWaypoint(), passed)) < unitmovement::kShortLastLeg)
        ended = MoveInfo.Advance(1) != 0;
    MoveInfo.SetReversed(0);
    if (!ended) return 0;
    DestinationKind = 0;
    RouteDone = 1;
    MoveInfo.ClearStatus();
    TellLevel(unitmovement::kEventRouteEnded, {ID});
    return 1;
}

void CHLOUnit::RouteAfterLanding()
{
    if (LandingFlag == 1) return;
    ReissueRoute();
}

int CHLOUnit::ReissueRoute()
{
    // The unit's own order again: a patrol routing to its next waypoint stays so.
    const int32_t toWaypoint = WaypointRoutePending;
    // Taken as a copy, since MoveTo rewrites the destination in MoveInfo while it works.
    const FVEC3 destination = MoveInfo.GetDestination();
    const int answer = MoveTo(&destination, 0xFFFF, 0);
    if (answer != 0 || Action == WAITING_FOR_ROUTER || Action == ROUTE_SCANNING) WaypointRoutePending = toWaypoint;
    return answer;
}
