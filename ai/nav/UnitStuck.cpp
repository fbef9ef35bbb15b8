// Units that stall on their way: the measure of poor progress, the decision that a unit is stuck,
// and the ways out (the route declared done near its end, a re-plan, a short walk in the most
// open direction, or, where nobody can see it, the unit put at its destination). Also keeps an
// idle soldier's nearest marker fresh so its next order routes at once.
#include <cmath>
#include <cstdio>

#include "ai/AIPartScope.h"
#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "ai/nav/MoveInfo.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "player/UnitVisibility.h"
#include "shell/CastRayAlong.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace unitstuck {
// At the drain rate of two seconds per second, even a full count is gone after two seconds of free
// movement.
constexpr float kStuckCap = 4.0f;
constexpr float kPlayerNearestLimit = 200.0f;
constexpr float kNearestLimit = 500.0f;
constexpr float kScanResetDistance = 50.0f;
constexpr int32_t kRuleSettle = 269;
constexpr int32_t kRuleStandSoldier = 27;
constexpr int32_t kRuleStandOther = 4;
constexpr int32_t kEventRouteEnded = 12;
constexpr int32_t kUnstickJoint = 20;
constexpr float kUnstickLift = 50.0f;
constexpr float kPlaceLift = 10.0f;
constexpr float kTurnDistance = 10000.0f;
constexpr float kProbeLength = 5000.0f;
constexpr float kProbeLift = 10.0f;
constexpr int32_t kProbes = 32;
// 32 probes of 11.25 degrees make up the full 360.
constexpr float kProbeStep = 11.25f;
constexpr uint32_t kUnitFlagNoScanA = 0x10;
constexpr uint32_t kUnitFlagNoScanB = 0x20;
}  // namespace unitstuck


// "obstructed by" and the name hashes of the models the unit's movement probe touched (a model
// without an object is "-"); units that do not step through a probe touch nothing.
static void ObserveObstruction(const CHLOUnit& unit)
{
    if (!EventLogOn()) return;
    const CMovementProbe::Contacts& contacts = unit.Probe.contacts;
    const int count = contacts.count < CMovementProbe::kMaxContacts ? contacts.count : CMovementProbe::kMaxContacts;
    char text[160] = "by";
    size_t used = 2;
    // Stops while at least 16 characters are free. snprintf reports the length it wanted even when
    // it had to truncate, so used can pass the end of the buffer, and this test then prevents
    // another write.
    for (int i = 0; i < count && used + 16 < sizeof text; ++i) {
        const CEnvInstance* touched = contacts.instances[i];
        const CEnvObject* model = touched != nullptr ? touched->object : nullptr;
        const int written = model != nullptr ? std::snprintf(text + used, sizeof text - used, " %s", model->GetName().c_str())
                                             : std::snprintf(text + used, sizeof text - used, " -");
        if (written > 0) used += static_cast<size_t>(written);
    }
    MovementObserve(&unit, "obstructed", text);
}

static void AskToStand(CHLOUnit& unit) { unit.RequestAction(unit.Type == HLOT_SOLDIER ? unitstuck::kRuleStandSoldier : unitstuck::kRuleStandOther); }

void CHLOUnit::UpdateStuckTime(int moveResult, float achieved)
{
    const CAIPartScope aiPart;
    float a = achieved;
    // Written as a negation so that a NaN also becomes 0, which counts as no progress at all.
    if (!(a >= 0.0f)) a = 0.0f;
    if (a > 1.0f) a = 1.0f;
    // Falls from 1 at no progress to 0 at full progress. Half the expected progress gives 1 -
    // sin(45 degrees) = 0.29, so such a unit needs almost seven seconds to pass the two-second
    // limit in UpdateMovementOrders.
    const float weight = 1.0f - std::sin(a * kPi * 0.5f);
    const uint32_t now = GameMilliseconds();
    if (HasMoved()) LastMovedTime = now;
    else LastStillTime = now;
    if (MoveInfo.HasNearestMarker()) {
        FVEC3 here;
        GetPosition(&here);
        MoveInfo.UpdateNearestMarker(here);
        if (IsLocallyControlled()) {
            // A locally controlled unit gets a replacement marker at once, because UpdateIdleScan
            // skips such units. The others just lose a marker that is too far away and rely on a
            // scan for a new one.
            if (MoveInfo.GetNearestDistance() > unitstuck::kPlayerNearestLimit) {
                MoveInfo.ClearNearestMarker();
                if (g_pMarkerManager != nullptr) {
                    const uint16_t nearest = g_pMarkerManager->FindNearestIndex(here);
                    if (g_pMarkerManager->GetMarker(nearest) != nullptr) MoveInfo.SetNearestMarker(nearest, here);
                }
            }
        } else if (MoveInfo.GetNearestDistance() > unitstuck::kNearestLimit) {
            MoveInfo.ClearNearestMarker();
        }
    }
    UpdateIdleScan();
    const float dt = GameFrameTime();
    // The count grows only for result 2 during a route or waypoint walk. The same result in
    // another state leaves it as it is, and any other result drains it.
    if (moveResult == 2) {
        const bool walking = Action == FOLLOW_ROUTE || Action == FOLLOW_WAYPOINTS;
        // A walk that starts running into something names the models it touches: a route laid
        // too close past a wall or a crate shows where it brushes it.
        if (walking && StuckTime == 0.0f) ObserveObstruction(*this);
        if (walking) StuckTime += dt * weight;
    } else if (StuckTime > 0.0f) {
        StuckTime -= 2.0f * dt;
        if (StuckTime < 0.0f) StuckTime = 0.0f;
    }
    if (StuckTime > unitstuck::kStuckCap) StuckTime = unitstuck::kStuckCap;
}

void CHLOUnit::UpdateIdleScan()
{
    if (Type != HLOT_SOLDIER) return;
    FVEC3 here;
    GetPosition(&here);
    if (HasMoved()) {
        const CRouteScan& scan = MoveInfo.GetScan(0);
        if (scan.complete && Vec3Length(Vec3Sub(scan.scanPoint, here)) <= unitstuck::kScanResetDistance) MoveInfo.ResetScan(0);
        return;
    }
    // On walkable ground MoveTo takes its start marker straight from the leaf, so no scan is
    // needed.
    if (NavIsWalkable(here, OwnLeaf)) return;
    if (g_pEnvironment != nullptr && g_pEnvironment->HasNoRouting()) return;
    if (Life <= 0.0f || Action == FOLLOW_ROUTE || Action == ROUTE_SCANNING) return;
    if ((UnitStateFlags & (unitstuck::kUnitFlagNoScanA | unitstuck::kUnitFlagNoScanB)) != 0 || IsLocallyControlled() || CanMove() == 0) return;
    CHLOGrunt* soldier = AsGrunt(this);
    if (soldier != nullptr && (soldier->Vehicle != nullptr || soldier->CanSkipUpdate() != 0)) return;
    // Fills scan 0, the same one that phase 1 of UpdateRouteScan checks with IsScanValid, so a
    // later order can use the result without scanning again.
    MoveInfo.ScanForNearestMarker(ParentInstance, here, kScanBudget, 0);
}

// Called once StuckTime passes its limit. On the last leg the route is declared finished; earlier
// on it, or on a waypoint walk, the unit enters STUCK_WHILST_ROUTING, and UpdateMovementOrders
// takes over from there.
int CHLOUnit::OnStuck()
{
    if (IsLocallyControlled() || g_pMarkerManager == nullptr) return 0;
    AskToStand(*this);
    // Recorded before any state change, since both Unstick and the end of the recovery use it to
    // decide what the unit goes back to.
    PreviousAction = Action;
    char text[48];
    std::snprintf(text, sizeof text, "in %s", UnitActionName(Action));
    MovementObserve(this, "stuck", text);
    if (Action == FOLLOW_ROUTE) {
        if (MoveInfo.IsOnLastLeg()) {
            AskToStand(*this);
            ClearObstacleState();
            if (Action != STUCK_WHILST_ROUTING && Action != HOLD_POSITION) EnterAIState(HOLD_POSITION);
            TellLevel(unitstuck::kEventRouteEnded, {ID});
            MoveEnded = 1;
            MoveInfo.ClearRoute();
            StuckTime = 0.0f;
            return 1;
        }
        ClearObstacleState();
        if (Action != STUCK_WHILST_ROUTING) EnterAIState(STUCK_WHILST_ROUTING);
    } else if (Action == FOLLOW_WAYPOINTS) {
        // A waypoint walk has no route of its own: the re-plan goes to the waypoint it walked to.
        MoveInfo.SetRouteDestination(Destination);
        ClearObstacleState();
        FacePending = 0;
        EnterAIState(STUCK_WHILST_ROUTING);
        MoveInfo.ResetProgress();
        MoveInfo.ClearNearestMarker();
    }
    if (Action == STUCK_WHILST_ROUTING) CurrentSpeed = 0.0f;
    // Starts the count afresh, or the next frame would report the unit stuck again.
    StuckTime = 0.0f;
    return 1;
}

void CHLOUnit::Unstick(int snapToMarker)
{
    const FVEC3 q{Destination.x, Destination.y + unitstuck::kUnstickLift, Destination.z};
    FVEC3 head;
    if (!GetJointPosition(unitstuck::kUnstickJoint, &head)) GetPosition(&head);
    // Both ends must be out of sight, the unit's head and a point 50 above its destination.
    // Otherwise nothing changes, and UpdateMovementOrders tries again on each frame of the
    // recovery window.
    if (isPointVisibleFromCamera(head) != 0 || canUnitSeePoint(q) != 0) return;
    FVEC3 t = Destination;
    if (snapToMarker == 1 && g_pMarkerManager != nullptr) {
        const QuadNode* leaf = NavLeafAt(t);
        if (leaf != nullptr && leaf->IsWalkable() && g_pMarkerManager->GetMarker(leaf->marker) != nullptr)
            t = g_pMarkerManager->GetMarkerPosition(leaf->marker);
    }
    t.y += unitstuck::kPlaceLift;
    SetPosition(&t, 1);
    // The remembered marker and progress belong to the old position.
    MoveInfo.ClearNearestMarker();
    MoveInfo.ResetProgress();
    MovementObserve(this, "unstick", "placed");
    // Returning to the stuck state would start the recovery over, so HOLD_POSITION takes its
    // place.
    SetAction(1, PreviousAction == STUCK_WHILST_ROUTING ? HOLD_POSITION : PreviousAction);
}

float CHLOUnit::GetRandomWalkTime() const
{
    const float speed = GetMoveSpeed();
    // A unit standing still (a sitting one) walks the longest time rather than a NaN one.
    if (!(speed > 0.0f)) return 1.5f;
    FVEC3 here;
    GetPosition(&here);
    // In seconds, with half a second to spare. At speed 400, a destination 300 away gives 0.75 +
    // 0.5 = 1.25, while one 600 away gives 2.0 and is held to 1.5.
    const float t = Vec3Length(Vec3Sub(MoveInfo.GetDestination(), here)) / speed + 0.5f;
    return t < 1.5f ? t : 1.5f;
}

void CHLOUnit::TurnAround()
{
    RandomDirEndTime = GameMilliseconds() + static_cast<uint32_t>(GetRandomWalkTime() * 1000.0f);
    FVEC3 here, rotation;
    GetPosition(&here);
    GetRotation(&rotation);
    const float h = WrapAngle(rotation.y + 180.0f) * kDegreesToRadians;
    // The far point only supplies a direction; RandomDirEndTime is what ends the walk.
    const FVEC3 away{here.x + std::sin(h) * unitstuck::kTurnDistance, here.y, here.z + std::cos(h) * unitstuck::kTurnDistance};
    StartMoveTo(&away);
    // Starts a new sweep, so UpdateRandomDirection measures all directions again.
    ProbeIndex = 0;
    AskToStand(*this);
}

int CHLOUnit::UpdateRandomDirection()
{
    const uint32_t now = GameMilliseconds();
    // When the time is up the unit plans again, even if the sweep is not complete. If that order
    // is answered with 0, the unit goes into the stuck recovery.
    if (now >= RandomDirEndTime) {
        AskToStand(*this);
        if (ReissueRoute() == 0) {
            ClearObstacleState();
            if (Action != STUCK_WHILST_ROUTING) EnterAIState(STUCK_WHILST_ROUTING);
            MoveInfo.ResetProgress();
            MoveInfo.ClearNearestMarker();
        }
        return 0;
    }
    // Casts one ray per call, which spreads the sweep over 32 frames. The call that casts the last
    // ray also picks the direction.
    if (ProbeIndex < unitstuck::kProbes) {
        FVEC3 here;
        GetPosition(&here);
        const FVEC3 start{here.x, here.y + unitstuck::kProbeLift, here.z};
        const float angle = static_cast<float>(ProbeIndex) * unitstuck::kProbeStep * kDegreesToRadians;
        const FVEC3 direction{std::sin(angle), 0.0f, std::cos(angle)};
        _HITINFO hit;
        // A ray that hits nothing counts as open for its full length.
        float distance = unitstuck::kProbeLength;
        if (castRayAlong(start, direction, hit, ParentInstance, unitstuck::kProbeLength) == 1)
            distance = Vec3Length(Vec3Sub(hit.GetWorldPoint(), start));
        ProbeDistances[ProbeIndex] = distance;
        ++ProbeIndex;
        if (ProbeIndex < unitstuck::kProbes) {
            AskToStand(*this);
            return 0;
        }
        FVEC3 rotation;
        GetRotation(&rotation);
        float best = 0.0f;
        int32_t bestIndex = 0;
        for (int32_t i = 0; i < unitstuck::kProbes; ++i) {
            float difference = rotation.y - static_cast<float>(i) * unitstuck::kProbeStep;
            // Brings the difference to the shorter way round: a yaw of 350 against probe 0 gives
            // 350, which becomes -10.
            if (difference > 180.0f) difference -= 360.0f;
            else if (difference < -180.0f) difference += 360.0f;
            // Leaves out the direction exactly behind the unit: at yaw 0, probe 16 points to 180
            // and is skipped.
            if (std::fabs(difference) >= 180.0f) continue;
            // On equal distances the later probe wins, so with all rays open the highest index not
            // skipped is chosen.
            if (ProbeDistances[i] >= best) {
                best = ProbeDistances[i];
                bestIndex = i;
            }
        }
        const float a = static_cast<float>(bestIndex) * unitstuck::kProbeStep * kDegreesToRadians;
        const FVEC3 to{here.x + std::sin(a) * unitstuck::kProbeLength, here.y, here.z + std::cos(a) * unitstuck::kProbeLength};
        StartMoveTo(&to);
        return 0;
    }
    return 1;
}
