#include "objects/HUDVehicleReads.h"

#include "objects/HLOVehicle.h"
#include "objects/HLOInventory.h"
#include "objects/Stats.h"

namespace {
// The vehicle behind an HLO, or null for anything else.
const CHLOVehicle* Real(const CHLO* hlo) { return dynamic_cast<const CHLOVehicle*>(hlo); }
}  // namespace

int32_t HLOVehicleGetKind(const CHLO* vehicle) {
    const CHLOVehicle* v = Real(vehicle);
    return v != nullptr ? v->Propulsion : -1;
}

int32_t HLOVehicleGetPositionCount(const CHLO* vehicle) {
    const CHLOVehicle* v = Real(vehicle);
    return v != nullptr ? v->GetCrewSize() : 0;
}

int32_t HLOVehicleGetStatsSprite(const CHLO* vehicle) {
    const CHLOVehicle* v = Real(vehicle);
    const VehicleStat* stat = v != nullptr ? v->GetVehicleStat() : nullptr;
    return stat != nullptr ? stat->interfaceImage : -1;
}

int32_t HLOVehicleGetWeaponCount(const CHLO* vehicle) {
    const CHLOVehicle* v = Real(vehicle);
    return v != nullptr ? v->GetWeaponCount() : 0;
}

CHLOInventory* HLOVehicleGetWeapon(const CHLO* vehicle, int32_t index) {
    // The weapon objects of a vehicle are items (the items' panel reads them as such).
    const CHLOVehicle* v = Real(vehicle);
    return v != nullptr ? AsInventory(v->GetWeapon(index)) : nullptr;
}

int32_t HLOVehicleGetCrewRole(const CHLO* vehicle, const CHLO* unit, int32_t* seat) {
    int32_t ignored = 0;
    if (!seat) seat = &ignored;
    *seat = 0;
    const CHLOVehicle* v = Real(vehicle);
    if (v == nullptr || unit == nullptr || !unit->IsUnit()) return kCrewRoleNotAboard;
    return v->GetCrewRole(static_cast<const CHLOUnit*>(unit), seat);
}

int32_t HLOVehicleGetSeatKind(const CHLO* vehicle, int32_t seat) {
    const CHLOVehicle* v = Real(vehicle);
    return v != nullptr ? v->RoleOfSeat(seat) : kSeatKindNone;
}

CHLO* HLOUnitGetVehicle(const CHLO* unit) {
    // Found by the crews' seats, so a unit that has just been seated or thrown out is answered
    // by the vehicle that holds it.
    return CHLOVehicle::GetUnitVehicle(unit);
}

void HLOVehicleChangeSeat(CHLO* vehicle, int32_t seat, CHLO* unit, int32_t /*flag*/) {
    auto* v = dynamic_cast<CHLOVehicle*>(vehicle);
    if (v != nullptr && unit != nullptr && unit->IsUnit()) v->ChangeSeat(static_cast<CHLOUnit*>(unit), seat);
}
