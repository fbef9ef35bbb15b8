// The unit order rows: a level sends units along waypoint chains, to points and facing directions,
// sets their action, places them at waypoints or positions and makes them step, turn, look and
// leap. The rows only set what the units' movement then carries out; every row that sets the
// action goes through the one action change with its own protected actions and extra steps.
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/CrtRandom.h"
#include "Core/DebugMessage.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/MovementStates.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "player/LocalPlayer.h"
#include "player/script/ScriptHandles.h"
#include "player/SpawnZones.h"
#include "player/script/ScriptRows.h"
#include "player/script/UnitRowHelpers.h"
#include "world/EnvInstance.h"
#include "world/WaypointManager.h"

using unitrows::ChangeAction;
using unitrows::WaypointDirection;
using unitrows::WaypointPosition;

namespace unitorderrows {

// The kRequest numbers are all arguments of RequestAction, which may refuse them with 0; they are
// not unit actions such as HOLD_POSITION and must not be handed to ChangeAction.
constexpr int32_t kRequestStop = 269;
constexpr int32_t kRequestPlaceA = 75;
constexpr int32_t kRequestPlaceB = 46;
// Row 426 asks about the second placing request's row of the movement-state rules.
constexpr int32_t kMovementAnimSet = kRequestPlaceB;
constexpr int32_t kRequestLeap = 138;
constexpr int32_t kRequestNeutral = 127;
constexpr int32_t kMovementStates = 345;
// Handed to MoveTo by the rows that know only a point and no marker.
constexpr uint16_t kAnyMarker = 0xFFFF;
// Used by the two placing rows only; the step rows give their own distance but share the speed and
// turn rate below.
constexpr float kPlaceDistance = 100.0f;
constexpr float kStepSpeed = 350.0f;
constexpr float kStepTurnRate = 140.0f;
constexpr float kLeapHorizontal = 260.0f;
constexpr float kLeapVertical = 4.5627909f;
constexpr float kShoutLeapVertical = 327.0f;
constexpr int32_t kShoutSound = 3792;
constexpr float kShoutRange = 800.0f;
// Added to a time from GameMilliseconds, so it is fifteen seconds of game time.
constexpr uint32_t kTalkPause = 15000;
constexpr uint32_t kTalkEndedFlag = 0x400;
// Both the size of the candidate array and the limit of the loop that fills it in
// UnitPickWaypointInRange; the two must stay equal.
constexpr int32_t kMostCandidates = 10;
constexpr int32_t kPlayLooped = 4;
constexpr int32_t kPlayOnce = 5;
constexpr int32_t kStandState = 3;

// The extra steps of setting an action directly.
void SetAIStateSteps(CHLOUnit& unit, int32_t action) {
    // Holds back the two routing actions only; the movement requests of the last branch are made
    // whatever this test says.
    const bool local = unit.IsInState(1) != 0;
    if (action == FOLLOW_ROUTE) {
        if (local) return;
        // A unit that has a route gets that route's destination set again. Without a route the
        // destination and its kind are left alone.
        if (unit.MoveInfo.GetStatus() == MOVE_HAS_ROUTE) {
            unit.SetDestination(&unit.MoveInfo.GetDestination());
            unit.DestinationKind = 2;
        }
        // Vehicles keep an action of their own beside the unit action, so it has to be set along
        // with it. A soldier is asked to stop instead, and an animal gets neither.
        if (CHLOVehicle* vehicle = unitrows::AsVehicle(&unit)) vehicle->VehicleAction = VA_FOLLOW_ROUTE;
        else if (unit.Type == HLOT_SOLDIER) unit.RequestAction(kRequestStop);
    } else if (action == ROUTING_RANDOM_DIR) {
        if (local) return;
        if (unit.Type == HLOT_SOLDIER) unit.RequestAction(kRequestStop);
        unit.TurnAround();
    } else if ((action >= ROUTE_SCANNING && action <= STUCK_WHILST_ROUTING) ||
               (action >= TURN_ON_SPOT_TO_LEADERS_ORIENTATION && action <= TURN_ON_SPOT_TO_BASE_ROTATION)) {
        // The tests above are ranges over the order of the action enumeration, so an action
        // inserted or moved there changes which ones make movement requests.
        unitrows::MovementRequests(unit);
    }
}

// A soldier's or dog's route position is forgotten once it is put elsewhere.
void ForgetRoute(CHLOUnit& unit) {
    unit.RouteSearch.Reset();
    unit.MoveInfo.ClearNearestMarker();
}

// The request goes first and decides: if the unit refuses it, no step is begun and the unit stays
// where it is. Of the waypoint's direction only the yaw is used. An unknown unit or waypoint is
// passed over before anything is asked.
void PlaceWithRequest(int32_t id, int32_t waypoint, int32_t request) {
    CHLOUnit* unit = unitrows::Unit(id);
    const FVEC3* at = WaypointPosition(waypoint);
    const FVEC3* direction = WaypointDirection(waypoint);
    if (unit == nullptr || at == nullptr || direction == nullptr) return;
    if (unit->RequestAction(request) == 0) return;
    unit->StepTowards(at, direction->y, kPlaceDistance, kStepSpeed, kStepTurnRate);
}

// The talk end of one side of a pair.
void EndTalk(CHLOUnit& unit) {
    // Makes the call harmless for a partner that has already gone on to something else: its
    // action, route search and times are kept.
    if (unit.Action != TALKING_TO_SOMEONE) return;
    unit.RouteSearch.Reset();
    unit.FacePending = 0;
    unit.UnitStateFlags |= kTalkEndedFlag;
    // The action is written directly, not through ChangeAction, so none of the extra steps run and
    // the time of the change is stamped by hand on the next line.
    unit.Action = HOLD_POSITION;
    unit.ActionTime = GameMilliseconds();
    // Keeps the soldier from a new conversation for a while: a talk ended at 60000 sets the next
    // time to 75000.
    if (CHLOGrunt* soldier = AsGrunt(&unit)) soldier->NextConversationTime = GameMilliseconds() + kTalkPause;
}

void StepGrunt(CHLOGrunt& soldier, const FVEC3& at, float yaw, float distance) {
    soldier.StepTowards(&at, yaw, distance, kStepSpeed, kStepTurnRate);
}

}  // namespace unitorderrows

using namespace unitorderrows;

// A revived unit stands at its start; a zone puts it at the spawn zone's place. A zone number past
// the spawn system's zones leaves the unit revived at its start and not marked active.
void script::UnitRespawn(int32_t unit, int32_t zone) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return;
    // Tested before Reset, so a refused zone leaves the unit exactly as it was.
    if (zone < -1) {
        DebugMessage("UnitRespawn: zone %d of unit %d refused (zones from -1)", zone, unit);
        return;
    }
    found->Reset();
    if (zone == -1) {
        MarkSpawnUnitActive(unit, 1);
        return;
    }
    // Only the upper bound is left to test, as -1 and everything below it have returned by now.
    // With four zones 0 to 3 give a place, and 4 gives none.
    const SpawnZone* place = zone < g_spawnZones.zoneCount && g_spawnZones.zones != nullptr ? &g_spawnZones.zones[zone] : nullptr;
    if (place == nullptr) return;
    const FVEC3 at{place->x, place->y, place->z};
    found->SetPosition(&at, 1);
    MarkSpawnUnitActive(unit, 1);
}

int32_t script::UnitHasNoWaypoint(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    // A missing unit answers 0, so 0 does not prove that there is a waypoint. UnitGetWaypoint is
    // the other way round: its -1 stands for no waypoint and for no unit alike.
    return found != nullptr && found->Waypoint == -1 ? 1 : 0;
}

int32_t script::UnitGetWaypoint(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    return found != nullptr ? found->Waypoint : -1;
}

void script::UnitSetWaypoint(int32_t unit, int32_t waypoint) { UnitSetWaypointEx(unit, waypoint, 0); }

// The waypoint is stored first for every kind of unit, then the action follows from it: -1 brings
// the unit to a halt, a vehicle changes only its vehicle action, and soldiers and animals start
// over on the waypoint chain. The replan argument counts only when it is exactly 1, and only for
// soldiers and animals.
void script::UnitSetWaypointEx(int32_t unit, int32_t waypoint, int32_t replan) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return;
    found->SetWaypoint(waypoint);
    CHLOVehicle* vehicle = unitrows::AsVehicle(found);
    if (waypoint == -1) {
        ChangeAction(*found, HOLD_POSITION, HOLD_POSITION, nullptr);
        // Clearing the waypoint must also end the route under way: it is marked done and the
        // movement status is cleared, along with the change to holding position.
        found->RouteDone = 1;
        found->MoveInfo.ClearStatus();
        if (vehicle != nullptr) vehicle->VehicleAction = VA_HOLD_POSITION;
        return;
    }
    // Vehicles leave here, so neither the idle restart nor the replanning below reaches them.
    if (vehicle != nullptr) {
        vehicle->VehicleAction = VA_FOLLOW_WAYPOINTS;
        return;
    }
    if (found->Type != HLOT_SOLDIER && found->Type != HLOT_ANIMAL) return;
    // The idle restart runs even when the unit is following waypoints already, whereas the action
    // change names that action as its protected one.
    unitrows::RestartIdle(*found);
    ChangeAction(*found, FOLLOW_WAYPOINTS, FOLLOW_WAYPOINTS, nullptr);
    if (replan == 1) found->RouteToWaypoint();
}

void script::UnitRestartIdle(int32_t unit) {
    if (CHLOUnit* found = unitrows::Unit(unit)) unitrows::RestartIdle(*found);
}

void script::UnitSetAIState(int32_t unit, int32_t action) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return;
    // Refused before ChangeAction sees it, so a bad number from a level never ends up in the
    // unit's Action.
    if (action < 0 || action >= kUnitActionCount) {
        DebugMessage("UnitSetAIState: action %d of unit %d refused (actions 0 to %d)", action, unit,
                     kUnitActionCount - 1);
        return;
    }
    // Following a route is always applied again; any other action only when it changes.
    const int32_t protectedAction = action == FOLLOW_ROUTE ? -1 : action;
    // A unit holding position that is told to hold position again is left alone, while
    // FOLLOW_ROUTE passes -1, which matches no action, and so has its steps run every time.
    ChangeAction(*found, action, protectedAction, &SetAIStateSteps);
}

int32_t script::UnitGetAIState(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    // A missing unit looks like one that does nothing.
    return found != nullptr ? found->Action : DO_NOTHING;
}

int32_t script::UnitMoveTo(int32_t unit, float x, float y, float z) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return 0;
    const FVEC3 at{x, y, z};
    return found->MoveTo(&at, kAnyMarker, 0);
}

void script::UnitTeleportToWaypoint(int32_t unit, int32_t waypoint) {
    CHLO* object = unitrows::Object(unit);
    const FVEC3* at = WaypointPosition(waypoint);
    if (object == nullptr || at == nullptr) return;
    // Only these kinds can be put elsewhere; a door or a building leaves through the default and
    // stays where it stands.
    switch (object->Type) {
    case HLOT_VEHICLE:
    case HLOT_SOLDIER:
    case HLOT_FEATURE:
    case HLOT_INVENTORY:
    case HLOT_WEAPON:
    case HLOT_ANIMAL: break;
    default: return;
    }
    object->SetPosition(at, 1);
    // The route search and the nearest marker belong to the old place, so they are dropped after
    // the move.
    if (object->Type == HLOT_SOLDIER || object->Type == HLOT_ANIMAL) {
        if (CHLOUnit* found = unitrows::AsUnit(object)) ForgetRoute(*found);
    }
}

void script::UnitSetRotationFromWaypoint(int32_t unit, int32_t waypoint) {
    CHLO* object = unitrows::Object(unit);
    const FVEC3* rotation = WaypointDirection(waypoint);
    if (object == nullptr || rotation == nullptr) return;
    // Vehicles and weapons take the rotation at once, as they are given no turning action here.
    if (object->Type == HLOT_VEHICLE || object->Type == HLOT_WEAPON) {
        object->SetRotation(rotation);
        return;
    }
    if (object->Type != HLOT_SOLDIER && object->Type != HLOT_ANIMAL) return;
    CHLOUnit* found = unitrows::AsUnit(object);
    if (found == nullptr) return;
    // The unit that the first local player controls is turned at once and gets no action, so its
    // Action is not replaced under the player.
    if (g_localPlayers[0].controlledUnit == found) {
        found->SetRotation(rotation);
        return;
    }
    // Any other unit turns on the spot to its new base rotation.
    found->BaseRotation = *rotation;
    ChangeAction(*found, TURN_ON_SPOT_TO_BASE_ROTATION, TURN_ON_SPOT_TO_BASE_ROTATION, &unitrows::MovementRequests);
}

// Turns any unit at once, without the turning action that UnitSetRotationFromWaypoint gives to
// soldiers and animals. Returns 1 only when the rotation was set; an object that is no unit is
// left alone and gives 0.
int32_t script::UnitSetRotationIfUnit(int32_t unit, int32_t waypoint) {
    CHLO* object = unitrows::Object(unit);
    const FVEC3* rotation = WaypointDirection(waypoint);
    if (object == nullptr || rotation == nullptr) return 0;
    if (!object->IsUnit()) return 0;
    object->SetRotation(rotation);
    return 1;
}

// Looks at a soldier's head, or at any other target's model.
void script::UnitLookAt(int32_t unit, int32_t target) {
    CHLOUnit* found = unitrows::Unit(unit);
    CHLO* other = unitrows::Object(target);
    if (found == nullptr || other == nullptr) return;
    // Two soldiers take the way of UnitFaceUnit. What follows is for pairs in which at least one
    // side is something else.
    if (other->Type == HLOT_SOLDIER && found->Type == HLOT_SOLDIER) {
        UnitFaceUnit(unit, target, kUnitHeadJoint);
        return;
    }
    FVEC3 point;
    CHLOUnit* otherUnit = unitrows::AsUnit(other);
    // The tests run from left to right and the joint is asked only for a soldier. If any of them
    // fails, the target's own position fills the point, so it is set on both ways before it is
    // used.
    if (other->Type != HLOT_SOLDIER || otherUnit == nullptr || !otherUnit->GetJointPosition(kUnitHeadJoint, &point))
        other->GetPosition(&point);
    found->ClearThreats();
    found->TurnToFacePosition(&point, 0);
    found->LookAt(&point);
}

void script::UnitTurnToFace(int32_t unit, const float* position) {
    CHLOUnit* found = unitrows::Unit(unit);
    FVEC3 at;
    // A position that cannot be read leaves the unit as it is; the point must not be used unless
    // ReadVector has filled it.
    if (found == nullptr || !unitrows::ReadVector(position, &at)) return;
    found->TurnToFacePosition(&at, 0);
    found->LookAt(&at);
}

void script::UnitSetHomePosition(int32_t unit, float x, float y, float z) {
    // Changes the position only. The base rotation, to which GruntStopAction turns a soldier back,
    // stays as it was; UnitSetHomeWaypoint sets both.
    if (CHLOUnit* found = unitrows::Unit(unit)) found->BasePosition = FVEC3{x, y, z};
}

void script::UnitSetHomeWaypoint(int32_t unit, int32_t waypoint) {
    CHLOUnit* found = unitrows::Unit(unit);
    const FVEC3* at = WaypointPosition(waypoint);
    if (found == nullptr || at == nullptr) return;
    found->BasePosition = *at;
    found->BaseRotation = *WaypointDirection(waypoint);
}

// Gives the unit's start position, not where it is now. With no unit a default vector is written,
// so the caller's buffer is filled whenever there is one, and the same buffer is returned.
float* script::UnitGetVector(float* out, int32_t unit) {
    if (out == nullptr) return nullptr;
    const CHLOUnit* found = unitrows::Unit(unit);
    unitrows::WriteVector(out, found != nullptr ? found->StartPosition : FVEC3{});
    return out;
}

void script::GruntStopAction(int32_t unit) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr) return;
    // Stopping here means turning back to the base rotation, not holding position; the movement
    // requests are the extra step of this change.
    ChangeAction(*soldier, TURN_ON_SPOT_TO_BASE_ROTATION, TURN_ON_SPOT_TO_BASE_ROTATION, &unitrows::MovementRequests);
}

int32_t script::UnitResumeWaypoints(int32_t unit) {
    CHLOUnit* found = unitrows::Unit(unit);
    // The 0 for a missing unit cannot be told from a 0 that RouteToWaypoint returns.
    return found != nullptr ? found->RouteToWaypoint() : 0;
}

void script::UnitRequestActionQuiet(int32_t unit, int32_t request) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->RequestAction(request);
}

// The unit stands the distance in front of the point, facing it along the rotation's yaw.
void script::UnitPlaceFacingPoint(int32_t unit, const float* point, const float* rotation, float distance) {
    CHLOUnit* found = unitrows::Unit(unit);
    FVEC3 p, r;
    // The position is set through the unit's instance, so a unit without one is passed over. Both
    // vectors have to be readable before anything moves.
    if (found == nullptr || found->Instance == nullptr || !unitrows::ReadVector(point, &p) ||
        !unitrows::ReadVector(rotation, &r))
        return;
    FVEC3 here;
    found->GetPosition(&here);
    // Half a turn is added because the unit stands on the side it looks from. With a yaw of 0, a
    // distance of 100 and the point at x 0, z 0, the sine is about 0 and the cosine -1, so the
    // unit stands at z -100 and looks along yaw 0 towards the point. Its height stays its own.
    const float a = (r.y + 180.0f) * kDegreesToRadians;
    found->Instance->SetPosition(FVEC3{p.x + std::sin(a) * distance, here.y, p.z + std::cos(a) * distance}, 0);
    FVEC3 own;
    found->GetRotation(&own);
    // Only the yaw is replaced; the other two angles are those the unit had.
    own.y = r.y;
    found->SetRotation(&own);
}

void script::UnitSetCanMove(int32_t unit, int32_t on) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->SetCanMove(on);
}

void script::GruntResetPair(int32_t unit) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr || soldier->Action != TALKING_TO_SOMEONE) return;
    // Each side is ended by its own call, and EndTalk checks the partner's action again, so a
    // partner that is no longer talking is not disturbed. A soldier whose partner is null still
    // ends its own talk.
    if (soldier->ConversationPartner != nullptr) EndTalk(*soldier->ConversationPartner);
    EndTalk(*soldier);
}

void script::UnitTurnToFaceWaypoint(int32_t unit, int32_t waypoint) {
    CHLOUnit* found = unitrows::Unit(unit);
    const FVEC3* at = WaypointPosition(waypoint);
    if (found != nullptr && at != nullptr) found->TurnToFacePosition(at, 0);
}

int32_t script::UnitGetMovementState(int32_t unit) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    // The -1 lies outside the states, which start at 0, so it can only mean that there is no
    // soldier.
    return soldier != nullptr ? soldier->MovementState : -1;
}

void script::UnitPlaceAtWaypoint(int32_t unit, int32_t waypoint) { PlaceWithRequest(unit, waypoint, kRequestPlaceA); }
void script::UnitPlaceAtWaypointB(int32_t unit, int32_t waypoint) { PlaceWithRequest(unit, waypoint, kRequestPlaceB); }

int32_t script::UnitPlaceAtWaypointAndForget(int32_t hlo, int32_t waypoint) {
    CHLO* object = unitrows::Object(hlo);
    const FVEC3* at = WaypointPosition(waypoint);
    if (object == nullptr || at == nullptr) return 0;
    // The result is not a plain yes or no: an object of another kind is not moved and its Type
    // comes back, while 0 means that the object or the waypoint was not found.
    if (object->Type != HLOT_SOLDIER && object->Type != HLOT_FEATURE) return object->Type;
    object->SetPosition(at, 1);
    // Features can be placed too but need not be units, so the threats are cleared only where the
    // cast succeeds.
    if (CHLOUnit* found = unitrows::AsUnit(object)) found->ClearThreats();
    object->SetRotation(WaypointDirection(waypoint));
    return 1;
}

void script::GruntPlaceAt(int32_t unit, const float* position, const float* rotation) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    FVEC3 at, r;
    if (soldier == nullptr || !unitrows::ReadVector(position, &at) || !unitrows::ReadVector(rotation, &r)) return;
    soldier->SetPosition(&at, 1);
    soldier->SetRotation(&r);
    // A soldier on its way somewhere has been lifted off its route, so it is sent to the same
    // destination again from the new place. In any other action nothing is planned.
    if (soldier->Action == FOLLOW_ROUTE || soldier->Action == ROUTE_SCANNING) {
        // Copied out first, so that MoveTo gets a point that lies outside the move data it works
        // on.
        const FVEC3 destination = soldier->MoveInfo.GetDestination();
        soldier->MoveTo(&destination, kAnyMarker, 0);
    }
}

int32_t script::UnitRequestActionOrIdle(int32_t unit, int32_t on, int32_t request) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return 0;
    // With on at 0 the request argument is ignored and the neutral request is made in its place.
    return found->RequestAction(on != 0 ? request : kRequestNeutral);
}

// Faces the head of the target's model (the point argument is not read).
void script::UnitFaceUnit(int32_t unit, int32_t target, int32_t /*point*/) {
    CHLOUnit* found = unitrows::Unit(unit);
    CHLO* other = unitrows::Object(target);
    if (found == nullptr || other == nullptr) return;
    FVEC3 head;
    CHLOUnit* otherUnit = unitrows::AsUnit(other);
    // Unlike UnitLookAt, this tries the head joint of any unit, not just a soldier's, and falls
    // back on the object's position when there is no unit or no such joint.
    if (otherUnit == nullptr || !otherUnit->GetJointPosition(kUnitHeadJoint, &head)) other->GetPosition(&head);
    found->TurnToFacePosition(&head, 0);
    found->ClearThreats();
    found->LookAt(&head);
}

void script::UnitSetHeadRotation(int32_t unit, float x, float y, float z) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return;
    const FVEC3 rotation{x, y, z};
    found->SetDesiredHeadRotation(&rotation);
}

// A leap of no height (or a negative one) would divide by it: it is refused.
void script::GruntLeap(int32_t unit, float distance, float height) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr) return;
    // Written as a negated comparison so that a height that is not a number is refused too; a test
    // for height <= 0 would let it through.
    if (!(height > 0.0f)) {
        DebugMessage("GruntLeap: height %g of unit %d refused (above 0)", static_cast<double>(height), unit);
        return;
    }
    // The height sets the upward speed and, as a divisor, cuts the forward one. A distance of 200
    // and a height of 100 give 260 * 200 / 100 = 520 forward and about 456 upward; doubling the
    // height halves the first and doubles the second.
    soldier->Leap(kLeapHorizontal * distance / height, kLeapVertical * height);
}

int32_t script::UnitRequestAction(int32_t unit, int32_t request) {
    CHLOUnit* found = unitrows::Unit(unit);
    return found != nullptr ? found->RequestAction(request) : 0;
}

// Whether UnitRequestAction with this action would be taken: the movement-state table has an entry
// in the action's row for the soldier's state. Nothing changes.
int32_t script::UnitStateHasAnimInSet(int32_t unit, int32_t set) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr || MovementStateRules == nullptr) return 0;
    // A negative next state means that the row has no entry, while state 0 is a real one, hence
    // the comparison with >= 0.
    return MovementStateRules->NextState(set, soldier->MovementState) >= 0 ? 1 : 0;
}

// Whether the soldier's state has a way into the action the levels ask about by this row.
int32_t script::UnitHasMovementStateAnim(int32_t unit) { return UnitStateHasAnimInSet(unit, unitorderrows::kMovementAnimSet); }

int32_t script::GruntApplyUpperBodyRule(int32_t unit, int32_t event) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    return soldier != nullptr ? soldier->ApplyUpperBodyRule(event) : 0;
}

void script::GruntSetMovementState(int32_t unit, int32_t state) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr) return;
    // The upper bound is exclusive: 344 is the last state taken and 345 is refused, leaving the
    // soldier's state and animation alone.
    if (state < 0 || state >= kMovementStates) {
        DebugMessage("GruntSetMovementState: state %d of unit %d refused (states 0 to %d)", state, unit,
                     kMovementStates - 1);
        return;
    }
    // The state is set before its animation is started, and both calls must be given the same
    // number to keep the two in step.
    soldier->SetMovementState(state);
    soldier->StartMovementStateAnim(state, 0);
}

void script::UnitLeapWithShout(int32_t unit, float speed) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return;
    // The answer to the request is not looked at, so the shout and the leap follow even if the
    // unit refuses it. The caller chooses the speed; the upward part is the same for every such
    // leap.
    found->RequestAction(kRequestLeap);
    UnitSay(unit, kShoutSound, SoundGetInterfaceBank(), kShoutRange, nullptr);
    found->Leap(speed, kShoutLeapVertical);
}

void script::UnitStoreWaypointData(int32_t unit) {
    // Nothing is handed back to the level; the data goes into the soldier's own waypoint queue.
    if (CHLOGrunt* soldier = unitrows::Grunt(unit)) soldier->FillWaypointQueue();
}

void script::GruntStepToWaypoint(int32_t unit, int32_t waypoint) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    const FVEC3* at = WaypointPosition(waypoint);
    if (soldier == nullptr || at == nullptr) return;
    // Steps with a distance of 0 and the waypoint's yaw, where GruntStepToPosition lets the level
    // choose both.
    StepGrunt(*soldier, *at, WaypointDirection(waypoint)->y, 0.0f);
}

void script::GruntStepToPosition(int32_t unit, const float* position, const float* direction, float distance) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    FVEC3 at, d;
    if (soldier == nullptr || !unitrows::ReadVector(position, &at) || !unitrows::ReadVector(direction, &d)) return;
    StepGrunt(*soldier, at, d.y, distance);
}

int32_t script::GruntRagDollPush(int32_t unit) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr) return 0;
    // The push needs a held prop. Without one the call only starts the ragdoll and answers 0, so a
    // level can tell from the result whether a push was given.
    if (soldier->HeldProp == nullptr) {
        soldier->StartRagDoll();
        return 0;
    }
    // The force is the same vector on each call and does not depend on which way the soldier
    // faces.
    soldier->HeldProp->AddForce(FVEC3{300.0f, 500.0f, -1000.0f});
    return 1;
}

// The soldier's own animation in movement state 74: looped (579) or played once (593); row 579
// with no animation takes it away and stands the soldier up.
int32_t script::UnitPlayCustomAnim(int32_t unit, OwAnim* anim) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr) return 0;
    // The animation and the play mode are set before the state changes, so that they are in place
    // when the state that plays them begins.
    soldier->OwnAnimation = ToGame(anim);
    SetOwnAnimationPlayMode(kPlayLooped);
    soldier->SetMovementState(anim != nullptr ? kOwnAnimationState : kStandState);
    return 1;
}

void script::UnitPlayCustomAnimOnce(int32_t unit, OwAnim* anim) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    // Here a null animation is refused and changes nothing, whereas UnitPlayCustomAnim takes it as
    // the order to stop and stand.
    if (soldier == nullptr || anim == nullptr) return;
    soldier->OwnAnimation = ToGame(anim);
    SetOwnAnimationPlayMode(kPlayOnce);
    soldier->SetMovementState(kOwnAnimationState);
}

// A waypoint within the radius that leads on somewhere, drawn at random among the first ten found.
int32_t script::UnitPickWaypointInRange(int32_t unit, float radius, const int32_t* waypoints) {
    const CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr || waypoints == nullptr || g_pWaypointManager == nullptr) return -1;
    FVEC3 here;
    found->GetPosition(&here);
    int32_t candidates[kMostCandidates];
    int32_t count = 0;
    // The list must end with -1, as nothing else marks its end. The limit counts waypoints
    // accepted, not entries read, so unsuitable ones early in the list do not use up places.
    for (const int32_t* entry = waypoints; *entry != -1 && count < kMostCandidates; ++entry) {
        const FVEC3* at = WaypointPosition(*entry);
        if (at == nullptr) continue;
        if (!isWithinRange(&here, at, radius)) continue;
        // A negative next waypoint marks the end of a chain; a unit sent there would have nowhere
        // to go on to.
        if (g_pWaypointManager->GetNextWaypoint(*entry) < 0) continue;
        candidates[count++] = *entry;
    }
    if (count == 0) return -1;
    // The count is at least 1 here, so the remainder is defined and lies within the filled part:
    // with 3 candidates a draw of 41 gives 41 % 3 = 2, the third one.
    return candidates[CrtRand() % count];
}

int32_t script::UnitIsInStateGroupA(int32_t unit) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr) return 0;
    const int32_t s = soldier->MovementState;
    // Each state here is one below its counterpart in UnitIsInStateGroupB, 5 beside 6 and 333
    // beside 334, so the groups never overlap. A change to one list has to be weighed against the
    // other.
    return s == 5 || s == 19 || s == 80 || s == 333 ? 1 : 0;
}

int32_t script::UnitIsInStateGroupB(int32_t unit) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    // As in group A, no soldier gives 0, so a 0 from both rows may mean a state outside both
    // groups or no soldier at all.
    if (soldier == nullptr) return 0;
    const int32_t s = soldier->MovementState;
    return s == 6 || s == 20 || s == 81 || s == 334 ? 1 : 0;
}
