// The vehicle, crew, seat and ladder rows: a level boards soldiers into vehicles and takes them out,
// places, drives and tunes vehicles (speed, throttle, convoy, automatic fire, sound), asks who
// drives, seats units on the seat table and stands them up, and sends soldiers up the nearest
// ladder. Each row finds its objects through the HLO manager on every call; an identifier that
// names no object of the row's kind does nothing and answers the row's failure value.
#include <cmath>

#include "Core/Clock.h"
#include "ai/AIBrain.h"
#include "ai/SeatTable.h"
#include "ai/brain/BikeBehaviours.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/StatNames.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/ItemRows.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptRows.h"
#include "player/script/UnitRowHelpers.h"
#include "world/LadderList.h"

namespace vehiclerows {

using unitrows::Grunt;
using unitrows::Object;
using unitrows::Vehicle;

// The movement states of a soldier on a ladder, and the ladder's own requests.
constexpr int32_t kLadderStates[] = {55, 56, 57, 58, 59, 61, 62};
constexpr int32_t kRequestLeaveLadder = 58;
constexpr int32_t kLadderShout = 3792;
constexpr float kLadderShoutRange = 800.0f;
// The ends a soldier may mount: the foot within 100 and 45 degrees of the ladder's heading, the
// head within 150.
constexpr float kFootReach = 100.0f;
constexpr float kFootTurn = 45.0f;
constexpr float kHeadReach = 150.0f;
// A soldier vaulting out of a vehicle is no longer in it.
constexpr int32_t kStateVaultingOut = 117;
constexpr int32_t kRequestVaultOut = 106;
// Placement and aiming.
constexpr float kSeatAimRange = 10000.0f;
constexpr uint32_t kBikeAttackLead = 250;

bool OnLadder(const CHLOGrunt& soldier) {
    for (int32_t state : kLadderStates)
        if (soldier.MovementState == state) return true;
    return false;
}

// The crew member in seat 0 when it exists and is active (whatever the kind: unmanned guns too).
CHLOUnit* ActiveSeatZero(const CHLOVehicle& vehicle) {
    CHLOUnit* crew = vehicle.GetCrew(0);
    return crew != nullptr && (crew->Flags & HLOF_ACTIVE) != 0 ? crew : nullptr;
}

// Kind-11 values live only on vehicles of that dynamics kind.
CHLOVehicle* BikeOf(int32_t id) {
    CHLOVehicle* vehicle = Vehicle(id);
    return vehicle != nullptr && vehicle->Propulsion == PROP_BIKE ? vehicle : nullptr;
}

float AngleBetween(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

}  // namespace vehiclerows

int32_t unitrows::NearestLadderEnd(const CHLOGrunt& soldier, int32_t* end) {
    using namespace vehiclerows;
    if (g_pLadderList == nullptr) return -1;
    FVEC3 here;
    FVEC3 rotation;
    soldier.GetPosition(&here);
    soldier.GetRotation(&rotation);
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < g_pLadderList->GetCount(); ++i) {
        const Ladder& ladder = g_pLadderList->Get(i);
        if ((ladder.flags & LADDER_OFF) != 0) continue;
        const FVEC3 head{ladder.head.x, ladder.head.y + kLadderHeadRaise, ladder.head.z};
        const float toFoot = Vec3Length(Vec3Sub(here, ladder.foot));
        const float toHead = Vec3Length(Vec3Sub(here, head));
        if (toFoot <= kFootReach && AngleBetween(rotation.y, ladder.heading) <= kFootTurn &&
            (best < 0 || toFoot < bestDistance)) {
            best = i;
            bestDistance = toFoot;
            *end = 0;
        }
        if (toHead <= kHeadReach && (best < 0 || toHead < bestDistance)) {
            best = i;
            bestDistance = toHead;
            *end = 1;
        }
    }
    return best;
}

namespace {

using namespace vehiclerows;

int32_t GruntBoardVehicle(int32_t unit, int32_t vehicle) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOVehicle* v = Vehicle(vehicle);
    if (soldier == nullptr || v == nullptr) return 0;
    int32_t role = kCrewRoleNotAboard;
    int32_t seat = 0;
    if (v->CanEmbark(soldier, &role, &seat) == 0) return 0;
    soldier->BoardingVehicle = v;
    soldier->BoardingSeat = seat;
    soldier->BoardingRole = role;
    const int entered = soldier->EnterVehicle(seat, v, role);
    // A refused seat leaves no boarding behind.
    if (entered == 0) soldier->BoardingVehicle = nullptr;
    return entered;
}

void GruntMountNearestLadder(int32_t unit) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr) return;
    int32_t end = 0;
    const int32_t ladder = unitrows::NearestLadderEnd(*soldier, &end);
    if (ladder >= 0) soldier->MountLadder(ladder, end);
}

// The ladder action: a soldier asked off the ladder shouts, forgets the ladder and takes its held
// item back in hand.
int32_t UnitActionIfReady(int32_t unit) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || !OnLadder(*soldier)) return 0;
    const int granted = soldier->RequestAction(kRequestLeaveLadder);
    if (granted == 0) return 0;
    script::UnitSay(unit, kLadderShout, script::SoundGetInterfaceBank(), kLadderShoutRange, nullptr);
    soldier->LadderIndex = -1;
    // The item in hand before the climb, while the soldier still carries it.
    CHLOInventory* held = soldier->SlotOf(soldier->ItemBeforeLadder) >= 0 ? soldier->ItemBeforeLadder : soldier->CurrentItem;
    if (held != nullptr && CHLOInventory::WeaponClassOf(held) != WEAPON_FIST) soldier->SelectItem(held, 0);
    const int32_t player = LocalPlayerOf(soldier);
    if (player >= 0 && player < kMaxLocalPlayers) ++g_localPlayers[player].itemChangeCount;
    return granted;
}

int32_t UnitQueryA(int32_t unit) {
    const CHLOGrunt* soldier = Grunt(unit);
    return soldier != nullptr && OnLadder(*soldier) ? 1 : 0;
}

// A seat may be taken when the vehicle lives, has crew places, carries nobody of another side and
// the seat is free and has a role in this kind of vehicle.
int32_t GruntBoardVehicleSeat(int32_t unit, int32_t vehicle, int32_t seat) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOVehicle* v = Vehicle(vehicle);
    if (soldier == nullptr || v == nullptr) return 0;
    if (v->Life <= 0.0f || seat < 0 || seat >= v->GetCrewSize() || v->GetCrew(seat) != nullptr) return 0;
    for (int32_t s = 0; s < v->GetCrewSize(); ++s)
        if (const CHLOUnit* crew = v->GetCrew(s); crew != nullptr && crew->Player != soldier->Player) return 0;
    const int32_t role = v->RoleOfSeat(seat);
    if (role < kCrewRoleDriver || role >= kCrewRoleNotAboard) return 0;
    return soldier->EnterVehicle(seat, v, role);
}

int32_t GruntIsInVehicle(int32_t unit) {
    const CHLOGrunt* soldier = Grunt(unit);
    return soldier != nullptr && soldier->Vehicle != nullptr && soldier->MovementState != kStateVaultingOut ? 1 : 0;
}

// A half-track's passengers vault out over the side (the animation takes them out); everybody else
// leaves at once.
void GruntExitVehicle(int32_t unit) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || soldier->Vehicle == nullptr) return;
    const int32_t role = soldier->Vehicle->GetCrewRole(soldier, nullptr);
    if (soldier->Vehicle->Propulsion == PROP_HALFTRACKS && role != kCrewRoleDriver && role != kCrewRoleGunner) {
        soldier->RequestAction(kRequestVaultOut);
        return;
    }
    soldier->ExitVehicle();
}

void GruntVehicleAction(int32_t unit, int32_t value) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier != nullptr && soldier->Vehicle != nullptr) soldier->KnockOut(value);
}

// The partner of a vehicle is what its guns fire at in a scene, the byte the weapon mount.
OwHLO* UnitSetPartner(int32_t unit, int32_t other, int32_t value) {
    CHLOVehicle* vehicle = Vehicle(unit);
    CHLO* partner = Object(other);
    if (vehicle == nullptr) return nullptr;
    vehicle->FireTarget = partner;
    vehicle->FireWeaponIndex = static_cast<int8_t>(value & 0xFF);
    return ToScript(partner);
}

void UnitToggle(int32_t vehicle, int32_t on) {
    if (CHLOVehicle* v = Vehicle(vehicle)) v->SetEngineEnabled(on);
}

void AllUnitsSetFlag(int32_t on) {
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (int list = 0; list < 2; ++list) {
            CHLO* o = list == 0 ? g_pHLOManager->GetActiveList(player, HLOT_VEHICLE)
                                : g_pHLOManager->GetInactiveList(player, HLOT_VEHICLE);
            for (; o != nullptr; o = o->Next) {
                CHLOVehicle* v = unitrows::AsVehicle(o);
                if (v == nullptr) continue;
                v->UnitStateFlags = on != 0 ? (v->UnitStateFlags | UNITF_VEHICLEBOARDABLE)
                                            : (v->UnitStateFlags & ~UNITF_VEHICLEBOARDABLE);
            }
        }
    }
}

int32_t UnitsCheckPair(int32_t vehicle, int32_t unit, int32_t seat, int32_t value) {
    CHLOVehicle* v = Vehicle(vehicle);
    CHLOUnit* u = unitrows::Unit(unit);
    if (v == nullptr || u == nullptr) return 0;
    return v->SeatCrewMember(u, value, seat, 1);
}

OwHLO* VehicleSetConvoy(int32_t vehicle, int32_t ahead, int32_t behind, float gap) {
    CHLOVehicle* v = Vehicle(vehicle);
    if (v == nullptr) return nullptr;
    CHLOVehicle* front = ahead >= 0 ? Vehicle(ahead) : nullptr;
    CHLOVehicle* back = behind >= 0 ? Vehicle(behind) : nullptr;
    v->SetConvoy(front, back, gap);
    return ToScript(back);
}

void VehicleSetValue(int32_t vehicle, float value) {
    if (CHLOVehicle* v = Vehicle(vehicle)) v->SetMaxThrottle(value);
}

// Wheeled and lorry dynamics take the value as their drive, a bike's as its second value.
void VehicleSetDynamicsValue(int32_t vehicle, float value) {
    CHLOVehicle* v = Vehicle(vehicle);
    if (v == nullptr) return;
    if (v->Propulsion == PROP_WHEELS || v->Propulsion == PROP_TRUCK || v->Propulsion == PROP_BIKE)
        v->SetDriveDemand(value, 0.0f);
}

void VehicleSetThrottle(int32_t vehicle, float percent) {
    if (CHLOVehicle* v = Vehicle(vehicle)) v->SetThrottle(percent * 0.01f, 1);
}

void UnitCameraEffect(int32_t unit, float strength, float time) {
    CHLO* object = Object(unit);
    if (object == nullptr) return;
    if (g_pCameraManager != nullptr) g_pCameraManager->StartShake(strength, 0.0f, time, g_pCameraManager->GetActiveCamera(0));
    if (CHLOVehicle* vehicle = unitrows::AsVehicle(object)) vehicle->StartShake(strength, time);
}

void VehiclePlaceAtWaypoint(int32_t vehicle, int32_t waypoint, int32_t mode) {
    CHLOVehicle* v = Vehicle(vehicle);
    const FVEC3* at = unitrows::WaypointPosition(waypoint);
    if (v == nullptr || at == nullptr) return;
    v->SetPlacement(*at, *unitrows::WaypointDirection(waypoint), mode, 1);
}

void VehiclePlaceAt(int32_t vehicle, const float* position, const float* rotation, int32_t mode) {
    CHLOVehicle* v = Vehicle(vehicle);
    FVEC3 at;
    FVEC3 turn;
    if (v == nullptr || !unitrows::ReadVector(position, &at) || !unitrows::ReadVector(rotation, &turn)) return;
    v->SetPlacement(at, turn, mode, 1);
    CHLOUnit* driver = ActiveSeatZero(*v);
    if (driver != nullptr && driver->Brain != nullptr)
        if (auto* attack = dynamic_cast<CBehaviourBikeAttack*>(driver->Brain->GetBehaviour(BEHAVIOUR_BIKE_ATTACK)))
            attack->SetLastOrderTime(GameMilliseconds() - kBikeAttackLead);
}

OwHLO* VehicleSetDriving(int32_t vehicle, int32_t drive) {
    CHLOVehicle* v = Vehicle(vehicle);
    if (v == nullptr) return nullptr;
    v->SetVehicleAction(drive);
    return ToScript(v);
}

int32_t VehicleHasActiveDriver(int32_t vehicle) {
    const CHLOVehicle* v = Vehicle(vehicle);
    return v != nullptr && ActiveSeatZero(*v) != nullptr ? 1 : 0;
}

void VehicleSetSpeed(int32_t vehicle, float speed) {
    if (CHLOVehicle* v = Vehicle(vehicle)) v->SetFreeThrottle(speed);
}

// The three option words: automatic fire on or off, its interval (ms), its sound on or off.
OwHLO* VehicleSetOptionA(int32_t vehicle, int32_t value) {
    CHLOVehicle* v = Vehicle(vehicle);
    if (v == nullptr) return nullptr;
    v->GunsFiring = value;
    return ToScript(v);
}
OwHLO* VehicleSetOptionB(int32_t vehicle, float value) {
    CHLOVehicle* v = Vehicle(vehicle);
    if (v == nullptr || !std::isfinite(value)) return v != nullptr ? ToScript(v) : nullptr;
    v->GunInterval = value;
    return ToScript(v);
}
OwHLO* VehicleSetOptionC(int32_t vehicle, int32_t value) {
    CHLOVehicle* v = Vehicle(vehicle);
    if (v == nullptr) return nullptr;
    v->GunSound = value;
    return ToScript(v);
}

// A vehicle takes the value as its sound-mute word (1 also lets its looping sounds go); anything
// else answers its kind and is left alone.
int32_t VehicleCommand(int32_t vehicle, int32_t value) {
    CHLO* object = Object(vehicle);
    if (object == nullptr) return 0;
    CHLOVehicle* v = unitrows::AsVehicle(object);
    if (v == nullptr) return object->Type;
    v->SilenceEngine(value == 1 ? 1 : 0);
    v->EngineSilenced = value;
    return 0;
}

float VehicleGetSpeed(int32_t vehicle) {
    const CHLOVehicle* v = Vehicle(vehicle);
    return v != nullptr ? v->GetSpeed() : 0.0f;
}

// A player's gunner at a fixed gun or an anti-aircraft gun has its seat's gun turned ahead once;
// a head view is left for the normal view.
void GruntVehicleUpdate(int32_t unit) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || soldier->Vehicle == nullptr || soldier->Life <= 0.0f) return;
    CHLOVehicle* v = soldier->Vehicle;
    const int32_t kind = v->Propulsion;
    if (kind != PROP_NONE && kind != PROP_AAGUN) return;
    CLocalPlayer& player = g_localPlayers[0];
    if ((soldier->GruntFlags2 & GRUNTF2_LEAVEVEHICLE) != 0 || player.controlledUnit == nullptr ||
        player.controlledUnit->Player != soldier->Player)
        return;
    // Both kinds number their guns from seat 0 (other kinds would count from the gunner's seat).
    const int32_t seat = v->GetCrewIndex(soldier);
    if (seat < 0) return;
    v->SetWeaponAim(seat, FVEC3{}, nullptr, kSeatAimRange);
    soldier->GruntFlags2 |= GRUNTF2_LEAVEVEHICLE;
    if (player.camera != nullptr && player.camera->mode == PLAYER_CAMERA_HEAD) player.RestoreNormalView(0);
}

OwHLO* VehicleSetParamA(int32_t vehicle, float value) {
    CHLOVehicle* v = BikeOf(vehicle);
    if (v != nullptr) v->SetBikeCorrection(0, value);
    return ToScript(v);
}
OwHLO* VehicleSetParamB(int32_t vehicle, float value) {
    CHLOVehicle* v = BikeOf(vehicle);
    if (v != nullptr) v->SetBikeCorrection(1, value);
    return ToScript(v);
}
OwHLO* VehicleSetParamC(int32_t vehicle, float value) {
    CHLOVehicle* v = BikeOf(vehicle);
    if (v != nullptr) v->SetBikeCorrection(2, value);
    return ToScript(v);
}
float VehicleGetParamA(int32_t vehicle) {
    const CHLOVehicle* v = BikeOf(vehicle);
    return v != nullptr ? v->BikeCorrectionDivisorA : 0.0f;
}
float VehicleGetParamB(int32_t vehicle) {
    const CHLOVehicle* v = BikeOf(vehicle);
    return v != nullptr ? v->BikeCorrectionDivisorB : 0.0f;
}
float VehicleGetParamC(int32_t vehicle) {
    const CHLOVehicle* v = BikeOf(vehicle);
    return v != nullptr ? v->BikeCorrectionDeadZone : 0.0f;
}

int32_t GruntGetVehicle(int32_t unit) {
    const CHLOGrunt* soldier = Grunt(unit);
    return soldier != nullptr && soldier->Vehicle != nullptr ? soldier->Vehicle->ID : -1;
}

int32_t GruntIsDriving(int32_t unit, int32_t vehicle) {
    const CHLOGrunt* soldier = Grunt(unit);
    const CHLOVehicle* v = Vehicle(vehicle);
    return soldier != nullptr && v != nullptr && soldier->Vehicle == v && ActiveSeatZero(*v) == soldier ? 1 : 0;
}

int32_t VehicleGetDriver(int32_t vehicle) {
    const CHLOVehicle* v = Vehicle(vehicle);
    const CHLOUnit* driver = v != nullptr ? ActiveSeatZero(*v) : nullptr;
    return driver != nullptr ? driver->ID : -1;
}

// 1 when the object owns a ladder entry (switched on or off as asked), else 0.
int32_t LadderSetEnabled(int32_t hlo, int32_t on) {
    const CHLO* object = Object(hlo);
    if (object == nullptr || g_pLadderList == nullptr) return 0;
    for (int32_t i = 0; i < g_pLadderList->GetCount(); ++i) {
        if (g_pLadderList->Get(i).owner != object) continue;
        g_pLadderList->SetEnabled(object, on);
        return 1;
    }
    return 0;
}

int32_t SeatAdd(int32_t seat) { return seatAdd(g_pSeatTable, seat); }
int32_t SeatRemove(int32_t seat) { return seatRemove(g_pSeatTable, seat); }

// A key without an entry hands index -1 on, which the sit-down refuses.
int32_t SeatSitDown(int32_t seat, int32_t unit, int32_t mode) {
    const int index = g_pSeatTable != nullptr ? seatFindByKey(g_pSeatTable, seat) : -1;
    return seatSitDown(g_pSeatTable, index, Object(unit), mode);
}

int32_t SeatStandUp(int32_t unit, int32_t force) { return seatStandUp(g_pSeatTable, Object(unit), force); }

int32_t UnitIsSeated(int32_t unit) {
    const CHLO* object = Object(unit);
    return object != nullptr && g_pSeatTable != nullptr ? seatIsOccupiedBy(g_pSeatTable, object) : 0;
}

}  // namespace

void FillVehicleRows(GameFuncs& t) {
    t.GruntBoardVehicle = &GruntBoardVehicle;
    t.GruntMountNearestLadder = &GruntMountNearestLadder;
    t.UnitActionIfReady = &UnitActionIfReady;
    t.UnitQueryA = &UnitQueryA;
    t.UnitQueryB = &UnitQueryA;
    t.GruntBoardVehicleSeat = &GruntBoardVehicleSeat;
    t.GruntIsInVehicle = &GruntIsInVehicle;
    t.GruntExitVehicle = &GruntExitVehicle;
    t.GruntVehicleAction = &GruntVehicleAction;
    t.UnitSetPartner = &UnitSetPartner;
    t.UnitToggle = &UnitToggle;
    t.AllUnitsSetFlag = &AllUnitsSetFlag;
    t.UnitsCheckPair = &UnitsCheckPair;
    t.VehicleSetConvoy = &VehicleSetConvoy;
    t.VehicleSetValue = &VehicleSetValue;
    t.VehicleSetDynamicsValue = &VehicleSetDynamicsValue;
    t.VehicleSetThrottle = &VehicleSetThrottle;
    t.UnitCameraEffect = &UnitCameraEffect;
    t.VehiclePlaceAtWaypoint = &VehiclePlaceAtWaypoint;
    t.VehiclePlaceAt = &VehiclePlaceAt;
    t.VehicleSetDriving = &VehicleSetDriving;
    t.VehicleHasActiveDriver = &VehicleHasActiveDriver;
    t.VehicleSetSpeed = &VehicleSetSpeed;
    t.VehicleSetOptionA = &VehicleSetOptionA;
    t.VehicleSetOptionB = &VehicleSetOptionB;
    t.VehicleSetOptionC = &VehicleSetOptionC;
    t.VehicleCommand = &VehicleCommand;
    t.VehicleGetSpeed = &VehicleGetSpeed;
    t.GruntVehicleUpdate = &GruntVehicleUpdate;
    t.VehicleSetParamA = &VehicleSetParamA;
    t.VehicleSetParamB = &VehicleSetParamB;
    t.VehicleSetParamC = &VehicleSetParamC;
    t.VehicleGetParamA = &VehicleGetParamA;
    t.VehicleGetParamB = &VehicleGetParamB;
    t.VehicleGetParamC = &VehicleGetParamC;
    t.GruntGetVehicle = &GruntGetVehicle;
    t.GruntIsDriving = &GruntIsDriving;
    t.VehicleGetDriver = &VehicleGetDriver;
    t.LadderSetEnabled = &LadderSetEnabled;
    t.SeatAdd = &SeatAdd;
    t.SeatRemove = &SeatRemove;
    t.SeatSitDown = &SeatSitDown;
    t.SeatStandUp = &SeatStandUp;
    t.UnitIsSeated = &UnitIsSeated;
}
