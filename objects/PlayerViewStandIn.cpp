/*
 * Answers the player view's questions about soldiers, vehicles and doors. Most queries first try
 * the matching hook in g_playerViewQueries, and when it is unset they read the object itself or
 * return a neutral value. Null objects are mostly answered before either step, so a hook is
 * normally called with a valid main object. The vehicle queries build on each other: gun yaw and
 * sight point both go through VehicleSeatWeapon to get from a soldier to his weapon.
 */
#include "objects/PlayerViewStandIn.h"

#include "Core/Angles.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

// Shared by the whole program: a hook set here replaces the answer for every object until it is
// cleared.
PlayerViewQueries g_playerViewQueries;

namespace playerview {

constexpr int32_t kHeadJoint = 21;
constexpr float kPeekLine = 50.0f;

}  // namespace playerview

int GruntIsIdle(const CHLOGrunt* soldier) {
    if (soldier == nullptr) return 0;
    if (g_playerViewQueries.isIdle) return g_playerViewQueries.isIdle(soldier);
    return soldier->IsStandingStill();
}

float GruntHeadPitch(const CHLOGrunt* soldier) {
    if (soldier == nullptr) return 0.0f;
    if (g_playerViewQueries.headPitch) return g_playerViewQueries.headPitch(soldier);
    return soldier->DesiredHeadRotation.x;
}

float GruntTorsoPitch(const CHLOGrunt* soldier) {
    if (soldier == nullptr) return 0.0f;
    if (g_playerViewQueries.torsoPitch) return g_playerViewQueries.torsoPitch(soldier);
    return soldier->TorsoRotation.x;
}

// Zero unless a hook is set, so by default the camera isn't shifted on a ladder.
FVEC3 GruntLadderCameraOffset(const CHLOGrunt* soldier) {
    if (soldier != nullptr && g_playerViewQueries.ladderCameraOffset) return g_playerViewQueries.ladderCameraOffset(soldier);
    return FVEC3{};
}

// Tells whether there is room to lean out. State 2 is always allowed; 4, 8 and 16 test a 50-unit
// line from the head along the soldier's local -z, -x and +x; other states are refused.
int GruntCanPeek(CHLOGrunt* soldier, int32_t state) {
    if (soldier == nullptr) return 0;
    if (g_playerViewQueries.canPeek) return g_playerViewQueries.canPeek(soldier, state);
    FVEC3 local;
    switch (state) {
    case 2: return 1;
    case 4: local = FVEC3{0.0f, 0.0f, -playerview::kPeekLine}; break;
    case 8: local = FVEC3{-playerview::kPeekLine, 0.0f, 0.0f}; break;
    case 16: local = FVEC3{playerview::kPeekLine, 0.0f, 0.0f}; break;
    default: return 0;
    }
    CEnvInstance* instance = soldier->Instance;
    // With no instance or world to test against, the peek is allowed.
    if (instance == nullptr || g_pEnvironment == nullptr) return 1;
    FVEC3 head;
    // If the head joint can't be had, the line starts at the instance's origin.
    if (!soldier->GetJointPosition(playerview::kHeadJoint, &head)) instance->worldMatrix.GetTranslation(head);
    FVEC3 turned;
    instance->LocalToWorldVector(nullptr, local, turned);
    _HITINFO hit;
    // The soldier's own instance must not block a line that starts at his head, so its collision
    // is off during the cast. The earlier setting is kept and must be put back on every path after
    // this, or he would stay without collision.
    const int wasCollidable = instance->SetCollidable(0, 0);
    const int blocked = g_pEnvironment->CastRayThroughZones(instance->GetRoot(), head, Vec3Add(head, turned), hit,
                                                            QUERYF_ZONED, nullptr);
    instance->SetCollidable(wasCollidable, 0);
    return blocked != 0 ? 0 : 1;
}

int GruntHasGroundContact(const CHLOGrunt* soldier) {
    if (soldier != nullptr && g_playerViewQueries.hasGroundContact) return g_playerViewQueries.hasGroundContact(soldier);
    return 1;
}

// Returns 3 for a soldier who isn't aboard, and also when either pointer is null.
int32_t VehicleCrewRole(const CHLOVehicle* vehicle, const CHLOGrunt* soldier) {
    if (vehicle == nullptr || soldier == nullptr) return 3;
    if (g_playerViewQueries.crewRole) return g_playerViewQueries.crewRole(vehicle, soldier);
    // A vehicle with its record knows its seats' roles; a bare one (tests) counts seat 0 as the
    // driver's and every other as a passenger's.
    if (vehicle->GetVehicleStat() != nullptr) return vehicle->GetCrewRole(soldier, nullptr);
    for (int32_t seat = 0; seat < vehicle->GetCrewSize(); ++seat) {
        // A soldier in seat 0 gives 0, and one in seat 3 gives 2.
        if (vehicle->GetCrew(seat) == soldier) return seat == 0 ? 0 : 2;
    }
    return 3;
}

float VehicleCameraSlewTarget(const CHLOVehicle* vehicle) {
    if (vehicle != nullptr && g_playerViewQueries.slewTarget) return g_playerViewQueries.slewTarget(vehicle);
    return 0.0f;
}

float VehicleBikeLean(const CHLOVehicle* vehicle) {
    if (vehicle != nullptr && g_playerViewQueries.bikeLean) return g_playerViewQueries.bikeLean(vehicle);
    return 0.0f;
}

float VehicleRiderSpeed(const CHLOVehicle* vehicle) {
    if (vehicle == nullptr) return 0.0f;
    if (g_playerViewQueries.riderSpeed) return g_playerViewQueries.riderSpeed(vehicle);
    return vehicle->GetSpeed();
}

// The soldier isn't checked before the hook is called, so a hook must cope with a null one.
// Without a hook, a null soldier or a turret that yields no angles gives 0.
float VehicleGunYaw(const CHLOVehicle* vehicle, const CHLOGrunt* soldier) {
    if (vehicle == nullptr) return 0.0f;
    if (g_playerViewQueries.gunYaw) return g_playerViewQueries.gunYaw(vehicle, soldier);
    // The turret of the soldier's seat keeps its yaw in x.
    FVEC3 angles;
    if (soldier == nullptr || !vehicle->GetTurretAngles(VehicleSeatWeapon(vehicle, soldier), &angles)) return 0.0f;
    return angles.x;
}

// Maps a soldier to the index of the weapon his seat works, or -1 when he has no seat.
int32_t VehicleSeatWeapon(const CHLOVehicle* vehicle, const CHLOGrunt* soldier) {
    if (vehicle == nullptr || soldier == nullptr) return -1;
    int32_t seat = 0;
    // GetCrewRole fills in the seat as it reports the role. If it says he isn't aboard, the crew
    // list is searched directly before giving up.
    if (vehicle->GetCrewRole(soldier, &seat) == kCrewRoleNotAboard) {
        seat = vehicle->GetCrewIndex(soldier);
        if (seat < 0) return -1;
    }
    return vehicle->SeatToWeaponIndex(seat);
}

// Without a hook this succeeds for any vehicle, trying the mount point, then the top of the
// model's bounds, then the vehicle's position.
int VehicleWeaponSightPoint(const CHLOVehicle* vehicle, const CHLOGrunt* soldier, FVEC3* out) {
    if (vehicle == nullptr || out == nullptr) return 0;
    if (g_playerViewQueries.weaponSightPoint) return g_playerViewQueries.weaponSightPoint(vehicle, soldier, out);
    // The first point of what hangs on the seat's weapon connector, when the model has one.
    if (vehicle->GetMountPoint(vehicle->GetWeapon(VehicleSeatWeapon(vehicle, soldier)), 0, out) != nullptr) return 1;
    // Otherwise the sight rests on top of the gun. Its position alone lies inside its body: the
    // head view's camera, swept as a sphere toward it, would stop against the body's side and
    // look at nothing but the gun.
    const CEnvInstance* const instance = vehicle->Instance;
    if (instance == nullptr || instance->object == nullptr) {
        vehicle->GetPosition(out);
        return 1;
    }
    // The highest y of the bounds is taken in model space and then transformed, so the point
    // follows the vehicle's tilt: bounds reaching y = 3 give the model point (0, 3, 0).
    instance->worldMatrix.TransformPoint(FVEC3{0.0f, instance->object->GetBounds().maximum.y, 0.0f}, *out);
    return 1;
}

int VehicleIsMotorbike(const CHLOVehicle* vehicle) {
    return vehicle != nullptr && vehicle->GetPropulsion() == PROP_BIKE ? 1 : 0;
}

// Closed and moving are separate flags, so a door can be neither, as when it stands open. The
// const_cast is there because AsDoor takes a non-const pointer; the door is only read.
int DoorIsClosed(const CHLO* door) {
    if (door != nullptr && g_playerViewQueries.doorClosed) return g_playerViewQueries.doorClosed(door);
    const CHLODoor* const shut = CHLODoor::AsDoor(const_cast<CHLO*>(door));
    return shut != nullptr && (shut->DoorFlags & CHLODoor::kClosed) != 0 ? 1 : 0;
}

int DoorIsMoving(const CHLO* door) {
    if (door != nullptr && g_playerViewQueries.doorMoving) return g_playerViewQueries.doorMoving(door);
    const CHLODoor* const moving = CHLODoor::AsDoor(const_cast<CHLO*>(door));
    return moving != nullptr && (moving->DoorFlags & CHLODoor::kMoving) != 0 ? 1 : 0;
}

FVEC3 DoorClosedRotation(const CHLO* door) {
    if (door == nullptr) return FVEC3{};
    if (g_playerViewQueries.doorClosedRotation) return g_playerViewQueries.doorClosedRotation(door);
    // An object that isn't a door has no stored closed rotation, so its present rotation is
    // returned.
    if (const CHLODoor* const shut = CHLODoor::AsDoor(const_cast<CHLO*>(door))) return shut->ClosedRotation;
    FVEC3 rotation;
    door->GetRotation(&rotation);
    return rotation;
}

// Without a hook the object's own position serves as the keyhole.
FVEC3 DoorKeyholePoint(const CHLO* door) {
    if (door == nullptr) return FVEC3{};
    if (g_playerViewQueries.doorKeyholePoint) return g_playerViewQueries.doorKeyholePoint(door);
    FVEC3 position;
    door->GetPosition(&position);
    return position;
}

int DoorIsBehind(const CHLO* door, const CHLO* soldier) {
    if (door != nullptr && g_playerViewQueries.doorIsBehind) return g_playerViewQueries.doorIsBehind(door, soldier);
    const CHLODoor* const shut = CHLODoor::AsDoor(const_cast<CHLO*>(door));
    return shut != nullptr ? shut->IsBehind(soldier, 1) : 0;
}

void GruntSetUpperBodyState(CHLOGrunt* soldier, int32_t state) {
    if (soldier != nullptr) soldier->UpperBodyState = state;
}

// -1 means empty hands or no soldier.
int32_t GruntCurrentItemType(const CHLOGrunt* soldier) {
    if (soldier != nullptr && g_playerViewQueries.currentItemType) return g_playerViewQueries.currentItemType(soldier);
    return soldier != nullptr && soldier->CurrentItem != nullptr ? soldier->CurrentItem->StatType() : -1;
}

// Returns 1 with both limits filled, or 0 with them untouched when the held item isn't binoculars.
// The output pointers are checked after the hook, so a hook receives them as they were passed.
int GruntBinocularZoom(const CHLOGrunt* soldier, float* narrowest, float* widest) {
    if (soldier != nullptr && g_playerViewQueries.binocularZoom) return g_playerViewQueries.binocularZoom(soldier, narrowest, widest);
    // The binoculars' record keeps the widest view in its pack size and the narrowest in its
    // damage byte.
    const CHLOInventory* const item = soldier != nullptr ? soldier->CurrentItem : nullptr;
    const InventoryStat* const stat = item != nullptr && item->StatType() == STAT_BINOCULARS ? item->GetInventoryStat() : nullptr;
    if (stat == nullptr || narrowest == nullptr || widest == nullptr) return 0;
    *narrowest = static_cast<float>(stat->damage);
    *widest = static_cast<float>(stat->roundsPerPack);
    return 1;
}

int GruntCurrentItemInUse(const CHLOGrunt* soldier) {
    if (soldier != nullptr && g_playerViewQueries.currentItemInUse) return g_playerViewQueries.currentItemInUse(soldier);
    // An item is in use while its trigger is held (the player's FIRE pulls it).
    return soldier != nullptr && soldier->CurrentItem != nullptr && soldier->CurrentItem->triggerPressed != 0 ? 1 : 0;
}
