#include "ai/UnitAIStandIn.h"

#include "Core/DebugMessage.h"
#include "Core/ServiceTrace.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/Unit.h"

namespace unitaistandin {
constexpr float kEyeHeight = 160.0f;
}

int CHLOUnit::MoveTo(const FVEC3* position, uint32_t flags, int forced)
{
    if (position == nullptr) return 0;
    TraceStandInCall("ai", "CHLOUnit::MoveTo unit %d flags 0x%X forced %d", ID, flags, forced);
    FVEC3 ground;
    if (FindGroundAt(*position, &ground) == nullptr) {
        DebugMessage("unit %d: the order to %.1f %.1f %.1f is refused: no ground there", ID, position->x, position->y,
                     position->z);
        return 0;
    }
    // The route runs over the level's route markers from the marker nearest the unit to the one
    // nearest the target, then on to the target; without markers or a path, straight there.
    FVEC3 here;
    GetPosition(&here);
    const uint16_t start = g_pMarkerManager != nullptr ? g_pMarkerManager->FindNearestIndex(here) : kNoMarker;
    const uint16_t goal = g_pMarkerManager != nullptr ? g_pMarkerManager->FindNearestIndex(*position) : kNoMarker;
    const int32_t found = g_pRouter != nullptr && start != kNoMarker && goal != kNoMarker && MoveInfo.HasRouteBuffer()
                              ? g_pRouter->Search(start, goal, 1, g_pMarkerManager)
                              : ROUTE_NONE;
    if (found == ROUTE_FOUND) MoveInfo.SetRoute(here, *position, 0, g_pRouter);
    else MoveInfo.SetDirectRoute(*position);
    MoveInfo.answered = 0;
    RouteDone = 0;
    return 1;
}

void CHLOUnit::TurnAround()
{
    TraceStandInCall("ai", "CHLOUnit::TurnAround unit %d", ID);
    FVEC3 rotation;
    GetRotation(&rotation);
    rotation.y = rotation.y >= 180.0f ? rotation.y - 180.0f : rotation.y + 180.0f;
    SetRotation(&rotation);
    RequestAction(27);
}

void CHLOUnit::Leap(float distance)
{
    TraceStandInCall("ai", "CHLOUnit::Leap unit %d %.0f", ID, distance);
}

void CHLOUnit::RequestMovementMode(int32_t mode)
{
    TraceStandInCall("ai", "CHLOUnit::RequestMovementMode unit %d %d", ID, mode);
    SetMovementMode(mode);
}

void CHLOUnit::SetMovementMode(int32_t mode) { MoveMode = mode; }

int CHLOUnit::CanSee(CHLO* target, int32_t joint)
{
    if (target == nullptr) return 0;
    FVEC3 eye, at;
    if (!GetJointPosition(kUnitHeadJoint, &eye)) {
        GetPosition(&eye);
        eye.y += unitaistandin::kEyeHeight;
    }
    const bool jointKnown = target->IsUnit() && static_cast<CHLOUnit*>(target)->GetJointPosition(joint, &at);
    if (!jointKnown) {
        target->GetPosition(&at);
        at.y += unitaistandin::kEyeHeight;
    }
    return IsLineBlocked(eye, at, target) ? 0 : 1;
}

void CHLOUnit::ClearThreats()
{
    AttackedByCountLast = AttackedByCount;
    AttackedByCount = 0;
    ViewedByCountLast = ViewedByCount;
    ViewedByCount = 0;
    for (SeenTarget& seen : SeenTargets) seen = SeenTarget{};
    PrimaryTarget = nullptr;
}

float CHLOUnit::GetAimSpreadFactor() const
{
    if (HasMoved()) return 2.0f;
    if (MoveMode == 0) return 0.5f;
    if (MoveMode == 1) return 0.75f;
    return 1.0f;
}

int CHLOUnit::UpdateRouteBookkeeping() { return 0; }
