// What the object, unit and door rows share: each row finds its objects by identifier through the
// HLO manager on every call (nothing is kept between calls), and the rows that set a unit's action
// all go through one action change with their own protected actions and extra steps.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CHLO;
class CHLOUnit;
class CHLOGrunt;
class CHLOVehicle;
class CHLOAnimal;

namespace unitrows {

// The object an identifier names now; null for none (or before a level is built).
CHLO* Object(int32_t id);
// The unit (soldier, vehicle, dog) an identifier names; null for none or another kind.
CHLOUnit* Unit(int32_t id);
CHLOGrunt* Grunt(int32_t id);
CHLOVehicle* Vehicle(int32_t id);
CHLOAnimal* Dog(int32_t id);
CHLOUnit* AsUnit(CHLO* object);
CHLOVehicle* AsVehicle(CHLO* object);
// Out cold: stunned (a soldier also while groaning or getting up) or knocked down into a rag doll.
bool IsUnconscious(const CHLOUnit& unit);
// The nearest end of an enabled ladder the soldier may mount (the foot within 100 and faced within
// 45 degrees, or the raised head within 150): the ladder's index and its end (0 foot, 1 head); -1
// when none.
int32_t NearestLadderEnd(const CHLOGrunt& soldier, int32_t* end);

// A waypoint's position and direction (as rotation angles); null for an index that names none.
const FVEC3* WaypointPosition(int32_t waypoint);
const FVEC3* WaypointDirection(int32_t waypoint);

// The extra steps a row asks of the action change, given the new action (null for none).
using ChangeSteps = void (*)(CHLOUnit& unit, int32_t action);

// The unit action change every order row uses: the ladder-climb record is reset even when nothing
// else happens; a unit stuck while routing or in the row's protected action keeps its action;
// otherwise the progress word is cleared, the row's extra steps run, and the action is stamped and
// set. Returns true when the action was set.
bool ChangeAction(CHLOUnit& unit, int32_t action, int32_t protectedAction, ChangeSteps steps);

// The movement requests most action changes make: a soldier no local player controls is told to
// stop, then to settle when it moved in its last update.
void MovementRequests(CHLOUnit& unit, int32_t action = 0);

// Restarts the idle behaviour (type 0) of the unit's brain, when it has one.
void RestartIdle(CHLOUnit& unit);

// The side-relation table's index of a side number: its low byte; -1 when that is 8 or more.
int32_t SideIndex(int32_t side);

// A float vector from the three floats a level hands over (null for a null pointer).
inline bool ReadVector(const float* in, FVEC3* out) {
    if (in == nullptr) return false;
    *out = FVEC3{in[0], in[1], in[2]};
    return true;
}
inline void WriteVector(float* out, const FVEC3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace unitrows
