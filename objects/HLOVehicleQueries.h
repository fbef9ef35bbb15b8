// The vehicle queries the inventory's seat list and the HUD make: a vehicle's kind, position count,
// statistics sprite and weapons, a unit's role and seat in it, the kind of each seat, and the seat
// change. A real vehicle answers itself; for any other object (the screens' tests use plain
// objects) the table a test installs in g_hloVehicleQueries answers, neutral when none is.
#pragma once

#include <cstdint>

#include "objects/HLOVehicle.h"

class CHLO;
class CHLOInventory;


// Seat kinds of CHLOVehicle::GetSeatKind.
constexpr int32_t kSeatKindDriving = 0;
constexpr int32_t kSeatKindWeapon = 1;
constexpr int32_t kSeatKindPassenger = 2;
constexpr int32_t kSeatKindNone = 3;

struct HLOVehicleQueries {
    // The vehicle's kind (its statistics' vehicle type).
    int32_t (*getKind)(const CHLO* vehicle) = nullptr;
    // The number of positions its statistics give.
    int32_t (*getPositionCount)(const CHLO* vehicle) = nullptr;
    // Its statistics' sprite index; -1 for none.
    int32_t (*getStatsSprite)(const CHLO* vehicle) = nullptr;
    int32_t (*getWeaponCount)(const CHLO* vehicle) = nullptr;
    // The weapon at the index of its weapon list, or null.
    CHLOInventory* (*getWeapon)(const CHLO* vehicle, int32_t index) = nullptr;
    // The unit's role in the vehicle; its seat in *seat.
    int32_t (*getCrewRole)(const CHLO* vehicle, const CHLO* unit, int32_t* seat) = nullptr;
    int32_t (*getSeatKind)(const CHLO* vehicle, int32_t seat) = nullptr;
    // The vehicle the unit sits in, or null.
    CHLO* (*getUnitVehicle)(const CHLO* unit) = nullptr;
    void (*changeSeat)(CHLO* vehicle, int32_t seat, CHLO* unit, int32_t flag) = nullptr;
};

extern HLOVehicleQueries g_hloVehicleQueries;

int32_t HLOVehicleGetKind(const CHLO* vehicle);
int32_t HLOVehicleGetPositionCount(const CHLO* vehicle);
int32_t HLOVehicleGetStatsSprite(const CHLO* vehicle);
int32_t HLOVehicleGetWeaponCount(const CHLO* vehicle);
CHLOInventory* HLOVehicleGetWeapon(const CHLO* vehicle, int32_t index);
int32_t HLOVehicleGetCrewRole(const CHLO* vehicle, const CHLO* unit, int32_t* seat);
int32_t HLOVehicleGetSeatKind(const CHLO* vehicle, int32_t seat);
CHLO* HLOUnitGetVehicle(const CHLO* unit);
void HLOVehicleChangeSeat(CHLO* vehicle, int32_t seat, CHLO* unit, int32_t flag);
