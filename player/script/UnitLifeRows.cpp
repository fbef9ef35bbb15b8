// The unit life rows: a level kills, hurts, heals and protects objects, asks whether a unit is
// dead or out of action, and sets a soldier's experience. Each row finds its object through the
// HLO manager on every call.
#include <algorithm>

#include "objects/Building.h"
#include "objects/Feature.h"
#include "objects/HLOAnimal.h"
#include "objects/HLODoor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptRows.h"
#include "player/script/UnitRowHelpers.h"

using unitrows::Object;

namespace unitliferows {

// The two helpless movement states that count as captured.
constexpr int32_t kHelplessStateA = 145;
constexpr int32_t kHelplessStateB = 167;
// The keyhole view of the player camera.
constexpr int32_t kKeyholeMode = 16;

// A soldier is dead from the moment its life reaches 0.
bool GruntIsDead(const CHLOGrunt& soldier) { return soldier.Life <= 0.0f; }

// Shared by script::GruntIsCaptured and UnitIsOutOfAction, so a change to the two states reaches
// both answers at once.
bool GruntIsCaptured(const CHLOGrunt& soldier) {
    return soldier.MovementState == kHelplessStateA || soldier.MovementState == kHelplessStateB;
}

// Serves both level-setting rows. With raiseOnly a soldier already at or above the level comes
// back untouched: raising to 3 leaves a soldier at 5 as it is, while the plain set passes the 3
// on. A null result therefore means that no soldier was found, not that nothing changed.
CHLOGrunt* SetExperience(int32_t id, int32_t level, bool raiseOnly) {
    CHLOGrunt* soldier = unitrows::Grunt(id);
    if (soldier == nullptr) return nullptr;
    if (raiseOnly && soldier->ExperienceLevel >= level) return soldier;
    soldier->SetExperienceLevel(level);
    return soldier;
}

}  // namespace unitliferows

void script::UnitSetCanDieOn(int32_t unit) {
    if (CHLOUnit* u = unitrows::Unit(unit)) u->SetCanDie(1);
}
void script::UnitSetCanDieOff(int32_t unit) {
    if (CHLOUnit* u = unitrows::Unit(unit)) u->SetCanDie(0);
}

// Kills the object the way its kind dies: the damage is always its life and one more, so that it
// reaches 0; a unit protected from damage survives.
int32_t script::UnitKill(int32_t hlo) {
    CHLO* object = Object(hlo);
    if (object == nullptr) return 0;
    // Each kind has its own damage call, and the order of the arguments differs between them. The
    // 1 that comes back says that the kind was handled, not that the object died: it is returned
    // even when a cast fails or the object survives.
    switch (object->Type) {
    case HLOT_VEHICLE:
        if (CHLOVehicle* vehicle = unitrows::AsVehicle(object)) vehicle->ApplyDamage(vehicle->Life + 1.0f, nullptr, 1, 1.0f, 0);
        return 1;
    case HLOT_SOLDIER:
    case HLOT_ANIMAL:
        if (CHLOUnit* unit = unitrows::AsUnit(object)) unit->TakeDamage(unit->Life + 1.0f, nullptr, 1);
        return 1;
    case HLOT_FEATURE:
        if (CHLOFeature* feature = dynamic_cast<CHLOFeature*>(object)) feature->Destroy(nullptr, feature->Life + 1.0f, 0, 0);
        return 1;
    case HLOT_BUILDING:
        if (CHLOBuilding* building = dynamic_cast<CHLOBuilding*>(object)) building->ApplyDamage(nullptr, building->Life + 1.0f, 0);
        return 1;
    case HLOT_DOOR: {
        CHLODoor* door = CHLODoor::AsDoor(object);
        // Unlike the other kinds, a door that fails its cast answers 0.
        if (door == nullptr) return 0;
        door->Destroy();
        // A keyhole view through the door ends with it.
        CPlayerCamera* camera = g_localPlayers[0].camera;
        // Only the first local player's camera is asked. The door is merely compared by address
        // here, since Destroy has already run, and the result of SetPeek becomes the result of the
        // row.
        if (camera != nullptr && camera->mode == unitliferows::kKeyholeMode && camera->target == door)
            return camera->SetPeek(1);
        return 1;
    }
    default: return 0;
    }
}

// An id that finds no object counts as dead, so a level waiting for a death also goes on when the
// object is gone.
int32_t script::UnitIsDead(int32_t hlo) {
    const CHLO* object = Object(hlo);
    if (object == nullptr) return 1;
    // Vehicles and animals are read through their unit and count as dead at a life of exactly 0;
    // soldiers go through GruntIsDead below.
    if (object->Type == HLOT_VEHICLE || object->Type == HLOT_ANIMAL) {
        const CHLOUnit* unit = unitrows::AsUnit(const_cast<CHLO*>(object));
        return unit != nullptr && unit->Life == 0.0f ? 1 : 0;
    }
    if (const CHLOGrunt* soldier = AsGrunt(object)) return unitliferows::GruntIsDead(*soldier) ? 1 : 0;
    // Doors, buildings, features and other kinds end here and are reported as not dead, whatever
    // their life.
    return 0;
}

// Death is asked first, so a missing object is out of action too, as UnitIsDead answers 1 for it.
// Capture can only add soldiers; a vehicle or an animal is out of action by death alone.
int32_t script::UnitIsOutOfAction(int32_t unit) {
    if (UnitIsDead(unit)) return 1;
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    return soldier != nullptr && unitliferows::GruntIsCaptured(*soldier) ? 1 : 0;
}

// A missing unit gives 0, the same number as a unit with no life left; UnitHasNoWaypoint and the
// like do not help to tell them apart here.
float script::UnitGetHealth(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    return found != nullptr ? found->Life : 0.0f;
}

// This is the maximum life from the unit's stats, not its present life. It is 0 when there is no
// unit, so a share such as health over maximum needs a check first.
float script::UnitGetHealthLevel(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    return found != nullptr ? found->GetStatMaxLife() : 0.0f;
}

void script::UnitDamage(int32_t unit, float amount) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->TakeDamage(amount, nullptr, 1);
}

// The value written is the sight range, and only soldiers and animals have it set. Any other
// object is handed back unchanged, so the returned object does not show that the range was taken.
OwHLO* script::UnitSetStatValue(int32_t unit, float range) {
    CHLO* object = Object(unit);
    if (CHLOGrunt* soldier = AsGrunt(object)) soldier->SightRange = range;
    else if (CHLOAnimal* dog = CHLOAnimal::AsAnimal(object)) dog->SightRange = range;
    return ToScript(object);
}

// Undoes UnitSetStatValue. A soldier's range comes from its base stat record, an animal's from the
// default it keeps itself.
OwHLO* script::UnitResetStatValue(int32_t unit) {
    CHLO* object = Object(unit);
    if (CHLOGrunt* soldier = AsGrunt(object)) {
        const StatHead* stat = soldier->Stat;
        // The stat's type has to be tested before the static_cast, because the cast itself checks
        // nothing and a record of another type would be read as a HumanStat.
        const HumanStat* human = stat != nullptr && stat->type == STAT_HUMAN ? static_cast<const HumanStat*>(stat) : nullptr;
        // A soldier without a human stat or without its base stat ends up with a sight range of 0.
        soldier->SightRange = human != nullptr && human->baseStat != nullptr ? human->baseStat->sightRange : 0.0f;
    } else if (CHLOAnimal* dog = CHLOAnimal::AsAnimal(object)) {
        dog->SightRange = dog->SightRangeDefault;
    }
    return ToScript(object);
}

OwHLO* script::UnitEnableDamage(int32_t unit) {
    CHLOUnit* found = unitrows::Unit(unit);
    // Only the flag changes; the unit's life stays what it was.
    if (found != nullptr) found->Destructible = 1;
    return ToScript(found);
}

OwHLO* script::UnitDisableDamage(int32_t unit) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found != nullptr) found->Destructible = 0;
    return ToScript(found);
}

void script::UnitApplyValue(int32_t unit, float amount) {
    // The value is an amount of healing, which makes this the counterpart of UnitDamage.
    if (CHLOUnit* found = unitrows::Unit(unit)) found->Heal(amount);
}

void script::BuildingDestroy(int32_t hlo) {
    // A dynamic_cast of null gives null, so a missing object and one that is no building are both
    // passed over by the same test.
    if (CHLOBuilding* building = dynamic_cast<CHLOBuilding*>(Object(hlo)))
        building->ApplyDamage(nullptr, building->Life + 1.0f, 0);
}

// The soldier's engaged word: set while it holds a guard in a local player's close action, and by
// the rows that engage a unit.
int32_t script::GruntIsEngaged(int32_t unit) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    // Only a word of exactly 1 counts; any other nonzero value answers 0.
    return soldier != nullptr && soldier->EngagedWord == 1 ? 1 : 0;
}

OwHLO* script::UnitAddExperience(int32_t unit, int32_t points) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr) return nullptr;
    soldier->AddExperience(points);
    return ToScript(soldier);
}

OwHLO* script::UnitSetExperienceLevel(int32_t unit, int32_t level) {
    return ToScript(unitliferows::SetExperience(unit, level, false));
}

OwHLO* script::UnitRaiseExperienceLevel(int32_t unit, int32_t level) {
    return ToScript(unitliferows::SetExperience(unit, level, true));
}

int32_t script::UnitGetExperienceLevel(int32_t unit) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    return soldier != nullptr ? soldier->ExperienceLevel : 0;
}

// The damage comes before the request, so the action is asked of a unit that has already been hit
// for its life and one more: at a life of 40 that is 41. The result is that of the request, not of
// the kill.
int32_t script::UnitKillWithAction(int32_t unit, int32_t action) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return 0;
    found->TakeDamage(found->Life + 1.0f, nullptr, 1);
    return found->RequestAction(action);
}

int32_t script::GruntIsCaptured(int32_t unit) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    return soldier != nullptr && unitliferows::GruntIsCaptured(*soldier) ? 1 : 0;
}

int32_t script::GruntIsHeld(int32_t unit) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    // Held means that the soldier's Strangler pointer is set; it is separate from the two captured
    // movement states.
    return soldier != nullptr && soldier->Strangler != nullptr ? 1 : 0;
}

void script::GruntReleaseCarried(int32_t unit, int32_t object) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    CHLO* carried = Object(object);
    if (soldier == nullptr || carried == nullptr) return;
    soldier->StopCarrying(carried);
}

void script::VehicleDestroy(int32_t vehicle) {
    if (CHLOVehicle* found = unitrows::Vehicle(vehicle)) found->ApplyDamage(found->Life + 1.0f, nullptr, 1, 1.0f, 0);
}

// The soldier's route-following word: on (2) only for on exactly 1.
OwHLO* script::UnitSetScriptMode(int32_t unit, int32_t on) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier != nullptr) soldier->SetRouteFollowing(on);
    return ToScript(soldier);
}

int32_t script::UnitHasFlag26(int32_t unit) {
    const CHLOGrunt* soldier = unitrows::Grunt(unit);
    // The bit tested is the carrying flag, so this tells whether GruntReleaseCarried has something
    // to act on. The comparison with 0 turns the masked bit into a plain 1.
    return soldier != nullptr && (soldier->GruntFlags & GRUNTF_CARRYING) != 0 ? 1 : 0;
}
