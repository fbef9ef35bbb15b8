#include "objects/HLOVehicleQueries.h"

HLOVehicleQueries g_hloVehicleQueries;

int32_t HLOVehicleGetKind(const CHLO* vehicle) {
    return vehicle && g_hloVehicleQueries.getKind ? g_hloVehicleQueries.getKind(vehicle) : -1;
}

int32_t HLOVehicleGetPositionCount(const CHLO* vehicle) {
    return vehicle && g_hloVehicleQueries.getPositionCount ? g_hloVehicleQueries.getPositionCount(vehicle) : 0;
}

int32_t HLOVehicleGetStatsSprite(const CHLO* vehicle) {
    return vehicle && g_hloVehicleQueries.getStatsSprite ? g_hloVehicleQueries.getStatsSprite(vehicle) : -1;
}

int32_t HLOVehicleGetWeaponCount(const CHLO* vehicle) {
    return vehicle && g_hloVehicleQueries.getWeaponCount ? g_hloVehicleQueries.getWeaponCount(vehicle) : 0;
}

CHLOInventory* HLOVehicleGetWeapon(const CHLO* vehicle, int32_t index) {
    return vehicle && g_hloVehicleQueries.getWeapon ? g_hloVehicleQueries.getWeapon(vehicle, index) : nullptr;
}

int32_t HLOVehicleGetCrewRole(const CHLO* vehicle, const CHLO* unit, int32_t* seat) {
    int32_t ignored = -1;
    if (!seat) seat = &ignored;
    *seat = -1;
    if (!vehicle || !unit || !g_hloVehicleQueries.getCrewRole) return kCrewRoleNotAboard;
    return g_hloVehicleQueries.getCrewRole(vehicle, unit, seat);
}

int32_t HLOVehicleGetSeatKind(const CHLO* vehicle, int32_t seat) {
    return vehicle && g_hloVehicleQueries.getSeatKind ? g_hloVehicleQueries.getSeatKind(vehicle, seat) : kSeatKindNone;
}

CHLO* HLOUnitGetVehicle(const CHLO* unit) {
    return unit && g_hloVehicleQueries.getUnitVehicle ? g_hloVehicleQueries.getUnitVehicle(unit) : nullptr;
}

void HLOVehicleChangeSeat(CHLO* vehicle, int32_t seat, CHLO* unit, int32_t flag) {
    if (vehicle && unit && g_hloVehicleQueries.changeSeat) g_hloVehicleQueries.changeSeat(vehicle, seat, unit, flag);
}
