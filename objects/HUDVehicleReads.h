// The vehicle queries the inventory's seat list and the HUD make: a vehicle's kind, position count,
// statistics sprite and weapons, a unit's role and seat in it, the kind of each seat, and the seat
// change. Each asks the vehicle itself; anything that is not a vehicle answers neutrally (no kind,
// no positions, no weapons, not aboard).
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

int32_t HLOVehicleGetKind(const CHLO* vehicle);
int32_t HLOVehicleGetPositionCount(const CHLO* vehicle);
// The statistics' sprite index; -1 for none.
int32_t HLOVehicleGetStatsSprite(const CHLO* vehicle);
int32_t HLOVehicleGetWeaponCount(const CHLO* vehicle);
// The weapon at the index of the vehicle's weapon list, or null.
CHLOInventory* HLOVehicleGetWeapon(const CHLO* vehicle, int32_t index);
// The unit's role in the vehicle; its seat in *seat (0 when not aboard).
int32_t HLOVehicleGetCrewRole(const CHLO* vehicle, const CHLO* unit, int32_t* seat);
int32_t HLOVehicleGetSeatKind(const CHLO* vehicle, int32_t seat);
// The vehicle the unit sits in, or null.
CHLO* HLOUnitGetVehicle(const CHLO* unit);
void HLOVehicleChangeSeat(CHLO* vehicle, int32_t seat, CHLO* unit, int32_t flag);
