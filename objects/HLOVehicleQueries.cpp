#include "objects/HLOVehicleQueries.h"

#include "objects/HLOVehicle.h"
#include "objects/HLOInventory.h"
#include "objects/Stats.h"

HLOVehicleQueries g_hloVehicleQueries;

namespace {
// Whether a test has installed its own table (its objects are then not real HLOs and must not be
// looked into).
bool TableInstalled() { return g_hloVehicleQueries.getKind != nullptr || g_hloVehicleQueries.getUnitVehicle != nullptr; }
// The real vehicle behind an HLO, or null (then a test's table answers).
const CHLOVehicle* Real(const CHLO* hlo) { return TableInstalled() ? nullptr : dynamic_cast<const CHLOVehicle*>(hlo); }
}  // namespace

int32_t HLOVehicleGetKind(const CHLO* vehicle) {
    if (const CHLOVehicle* v = Real(vehicle)) return v->Propulsion;
    return vehicle && g_hloVehicleQueries.getKind ? g_hloVehicleQueries.getKind(vehicle) : -1;
}

int32_t HLOVehicleGetPositionCount(const CHLO* vehicle) {
    if (const CHLOVehicle* v = Real(vehicle)) return v->GetCrewSize();
    return vehicle && g_hloVehicleQueries.getPositionCount ? g_hloVehicleQueries.getPositionCount(vehicle) : 0;
}

int32_t HLOVehicleGetStatsSprite(const CHLO* vehicle) {
    if (const CHLOVehicle* v = Real(vehicle)) {
        const VehicleStat* stat = v->GetVehicleStat();
        return stat != nullptr ? stat->interfaceImage : -1;
    }
    return vehicle && g_hloVehicleQueries.getStatsSprite ? g_hloVehicleQueries.getStatsSprite(vehicle) : -1;
}

int32_t HLOVehicleGetWeaponCount(const CHLO* vehicle) {
    if (const CHLOVehicle* v = Real(vehicle)) return v->GetWeaponCount();
    return vehicle && g_hloVehicleQueries.getWeaponCount ? g_hloVehicleQueries.getWeaponCount(vehicle) : 0;
}

CHLOInventory* HLOVehicleGetWeapon(const CHLO* vehicle, int32_t index) {
    // The weapon objects of a real vehicle are items (the items' panel reads them as such).
    if (const CHLOVehicle* v = Real(vehicle)) return AsInventory(v->GetWeapon(index));
    return vehicle && g_hloVehicleQueries.getWeapon ? g_hloVehicleQueries.getWeapon(vehicle, index) : nullptr;
}

int32_t HLOVehicleGetCrewRole(const CHLO* vehicle, const CHLO* unit, int32_t* seat) {
    int32_t ignored = 0;
    if (!seat) seat = &ignored;
    *seat = 0;
    if (const CHLOVehicle* v = Real(vehicle))
        return unit != nullptr && unit->IsUnit() ? v->GetCrewRole(static_cast<const CHLOUnit*>(unit), seat)
                                                 : kCrewRoleNotAboard;
    if (!vehicle || !unit || !g_hloVehicleQueries.getCrewRole) return kCrewRoleNotAboard;
    return g_hloVehicleQueries.getCrewRole(vehicle, unit, seat);
}

int32_t HLOVehicleGetSeatKind(const CHLO* vehicle, int32_t seat) {
    if (const CHLOVehicle* v = Real(vehicle)) return v->RoleOfSeat(seat);
    return vehicle && g_hloVehicleQueries.getSeatKind ? g_hloVehicleQueries.getSeatKind(vehicle, seat) : kSeatKindNone;
}

CHLO* HLOUnitGetVehicle(const CHLO* unit) {
    if (TableInstalled()) return unit && g_hloVehicleQueries.getUnitVehicle ? g_hloVehicleQueries.getUnitVehicle(unit) : nullptr;
    // Found by the crews' seats: the unit itself is not looked into (screens' tests hand in plain
    // records).
    return CHLOVehicle::GetUnitVehicle(unit);
}

void HLOVehicleChangeSeat(CHLO* vehicle, int32_t seat, CHLO* unit, int32_t flag) {
    if (auto* v = const_cast<CHLOVehicle*>(Real(vehicle))) {
        if (unit != nullptr && unit->IsUnit()) v->ChangeSeat(static_cast<CHLOUnit*>(unit), seat);
        return;
    }
    if (vehicle && unit && g_hloVehicleQueries.changeSeat) g_hloVehicleQueries.changeSeat(vehicle, seat, unit, flag);
}
