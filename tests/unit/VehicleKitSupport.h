// Real vehicles for tests that need no level: bare vehicles (no model) of a chosen kind with their
// crew seats, a statistics record giving the driving position's sprite, and weapon objects the
// test hands in (items the test owns). The kit keeps its own object manager, installed while the
// kit lives, so that a unit's vehicle is found by the crews' seats as in the game; the kit empties
// the seats (the soldiers forget the vehicle) and frees the vehicles, not their crew or weapons,
// so it must go before the units seated.
#pragma once

#include <deque>
#include <vector>

#include "objects/HLODef.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"

namespace vehiclekit {

class VehicleKit {
public:
    VehicleKit() : manager_(4, 16), saved_(g_pHLOManager)
    {
        manager_.SetFactory(&MakeBare);
        g_pHLOManager = &manager_;
    }
    ~VehicleKit()
    {
        for (CHLOVehicle* vehicle : vehicles_)
            for (int32_t seat = 0; seat < vehicle->GetCrewSize(); ++seat) vehicle->ClearSeat(seat);
        manager_.PurgeHLOs();
        g_pHLOManager = saved_;
    }
    VehicleKit(const VehicleKit&) = delete;
    VehicleKit& operator=(const VehicleKit&) = delete;

    // A vehicle of the kind with the seats, the sprite of its statistics and the weapon objects.
    CHLOVehicle* Vehicle(int32_t kind, int32_t seats, const std::vector<CHLO*>& weapons = {}, int16_t sprite = -1)
    {
        VehicleStat& stat = stats_.emplace_back();
        stat.type = STAT_MACHINE;
        stat.interfaceImage = sprite;
        stat.weaponSlots = static_cast<uint8_t>(weapons.size());
        HLODefLease def;
        def->Type = HLOT_VEHICLE;
        def->Flags = HLOF_ACTIVE;
        def->ID = nextId_++;
        def->StartWaypoint = -1;
        auto* vehicle = static_cast<CHLOVehicle*>(manager_.CreateHLO(*def));
        vehicle->Stat = &stat;
        vehicle->Propulsion = kind;
        vehicle->CrewSize = seats;
        vehicle->Crew = new CHLOUnit*[static_cast<size_t>(seats)]();
        vehicle->WeaponCount = static_cast<int32_t>(weapons.size());
        vehicle->Weapons = new CHLO*[weapons.size() + 1]();
        for (size_t i = 0; i < weapons.size(); ++i) vehicle->Weapons[i] = weapons[i];
        vehicles_.push_back(vehicle);
        return vehicle;
    }

private:
    // The creation the manager is given: a vehicle without a model (its construction stops at the
    // missing instance; the kit fills in what the tests read).
    static CHLO* MakeBare(_HLODEF* def) { return new CHLOVehicle(*def, nullptr); }

    CHLOManager manager_;
    CHLOManager* saved_;
    std::deque<VehicleStat> stats_;
    std::vector<CHLOVehicle*> vehicles_;
    int32_t nextId_ = 8000;
};

}  // namespace vehiclekit
