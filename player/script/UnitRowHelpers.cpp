/*
 * Turns the identifiers a level passes into live object pointers and holds the action change the
 * unit rows share. Lookups go through the HLO manager each time and answer null when it is absent,
 * so callers test the pointer and keep no copy of their own. An order then goes through
 * ChangeAction, which may run extra steps such as MovementRequests before the new action is set.
 */
#include "player/script/UnitRowHelpers.h"

#include "Core/Clock.h"
#include "ai/AIBrain.h"
#include "ai/brain/IdleBehaviours.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "world/WaypointManager.h"

namespace unitrows {

// The movement requests an action change makes: stop, then settle when the unit moved.
constexpr int32_t kRequestStop = 269;
constexpr int32_t kRequestSettle = 27;

CHLO* Object(int32_t id) { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }

CHLOUnit* AsUnit(CHLO* object) {
    // Only a unit answers IsUnit: the cast needs no run-time type search, which the levels' per-frame
    // unit rows would pay on every call.
    return object != nullptr && object->IsUnit() ? static_cast<CHLOUnit*>(object) : nullptr;
}

CHLOVehicle* AsVehicle(CHLO* object) {
    // The type test comes first, so the costly cast runs for vehicles alone.
    return object != nullptr && object->Type == HLOT_VEHICLE ? dynamic_cast<CHLOVehicle*>(object) : nullptr;
}

CHLOUnit* Unit(int32_t id) { return AsUnit(Object(id)); }

bool IsUnconscious(const CHLOUnit& unit) {
    if (unit.IsIncapacitated() != 0) return true;
    const CHLOGrunt* soldier = AsGrunt(&unit);
    return soldier != nullptr && (soldier->GruntFlags & GRUNTF_KNOCKEDDOWN) != 0;
}
CHLOGrunt* Grunt(int32_t id) { return AsGrunt(Object(id)); }
CHLOVehicle* Vehicle(int32_t id) { return AsVehicle(Object(id)); }
CHLOAnimal* Dog(int32_t id) { return CHLOAnimal::AsAnimal(Object(id)); }

const FVEC3* WaypointPosition(int32_t waypoint) {
    if (g_pWaypointManager == nullptr || waypoint < 0 || waypoint >= g_pWaypointManager->GetCount()) return nullptr;
    return g_pWaypointManager->GetPosition(waypoint);
}

const FVEC3* WaypointDirection(int32_t waypoint) {
    // The position lookup doubles as the check for the manager and the index range, so the next
    // line can use both unchecked.
    if (WaypointPosition(waypoint) == nullptr) return nullptr;
    return g_pWaypointManager->GetDirection(waypoint);
}

void MovementRequests(CHLOUnit& unit, int32_t /*action*/) {
    if (unit.Type != HLOT_SOLDIER || unit.IsInState(1)) return;
    unit.RequestAction(kRequestStop);
    if (unit.HasMoved()) unit.RequestAction(kRequestSettle);
}

bool ChangeAction(CHLOUnit& unit, int32_t action, int32_t protectedAction, ChangeSteps steps) {
    unit.RouteSearch.Reset();
    if (unit.Action == STUCK_WHILST_ROUTING || unit.Action == protectedAction) return false;
    unit.FacePending = 0;
    // The steps run while unit.Action still holds the old action; the new one reaches them only as
    // the argument.
    if (steps != nullptr) steps(unit, action);
    unit.ActionTime = GameMilliseconds();
    unit.Action = action;
    return true;
}

void RestartIdle(CHLOUnit& unit) {
    if (unit.Brain == nullptr) return;
    if (auto* idle = dynamic_cast<CBehaviourIdle*>(unit.Brain->GetBehaviour(BEHAVIOUR_IDLE))) idle->Restart();
}

int32_t SideIndex(int32_t side) {
    // Higher bytes are dropped: 258 gives index 2, while -1 becomes 255 and so answers -1.
    const int32_t low = side & 0xFF;
    return low < 8 ? low : -1;
}

}  // namespace unitrows
