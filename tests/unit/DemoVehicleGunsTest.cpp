// The vehicles' guns in the running game (the demo level started and stepped through the game's
// own frame): the tank with a guard at its gun turns its turret on to its target and fires its
// machine gun, whose rounds strike the target vehicle's hull zone by their bearing; the gunner
// holds the tank's gun as its item.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DemoObjectsSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "player/LocalPlayer.h"

namespace demovehiclegunstest {

using demoobjects::DemoObjectsTest;

class DemoVehicleGunsTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        DemoObjectsTest::TearDown();
    }
    static CHLOVehicle* Vehicle(const char* name) { return dynamic_cast<CHLOVehicle*>(Find(name)); }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
};

TEST_F(DemoVehicleGunsTest, TheTanksGunnerTurnsTheTurretOnToTheLorryAndItsRoundsStrikeTheLorrysSide) {
    CHLOVehicle* tank = Vehicle("YardTank");
    CHLOVehicle* truck = Vehicle("YardTruck");
    CHLOGrunt* gunner = Soldier("PatrolGuard");
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(gunner, nullptr);
    tank->Activate(1);
    truck->Activate(1);
    ASSERT_EQ(tank->RoleOfSeat(1), kCrewRoleGunner);
    ASSERT_EQ(gunner->EnterVehicle(1, tank, kCrewRoleGunner), 1);
    Frames(2);
    EXPECT_EQ(gunner->GetCurrentItem(), tank->GetWeapon(0)) << "a gunner holds its seat's gun";
    const float lifeBefore = truck->Life;
    const ShotLog before = g_shotLog;
    tank->SetPrimaryTarget(truck);
    Frames(5);
    EXPECT_EQ(tank->GunShotsFired, 0u) << "not before the turret bears";
    Frames(300);
    FVEC3 turret;
    tank->GetTurretAngles(0, &turret);
    EXPECT_NEAR(std::fabs(turret.x), 90.0f, 2.0f) << "the lorry stands abeam";
    EXPECT_GT(tank->GunShotsFired, 3u);
    EXPECT_GT(g_shotLog.objectHits, before.objectHits);
    EXPECT_EQ(g_shotLog.lastObjectId, truck->ID);
    EXPECT_TRUE(truck->LastHitZone == 2 || truck->LastHitZone == 3) << "its side, by the rounds' bearing";
    EXPECT_LT(truck->Life, lifeBefore);
    bool told = false;
    for (const auto& e : EventsOf(32)) told = told || e.words == std::vector<int32_t>{truck->ID, tank->ID};
    EXPECT_TRUE(told) << "the level hears the lorry hit by the tank";
    // The target taken away, the gun stops and fires no more.
    tank->SetPrimaryTarget(nullptr);
    Frames(2);
    EXPECT_EQ(tank->FireWeaponIndex, -1);
    const uint32_t shots = tank->GunShotsFired;
    Frames(20);
    EXPECT_EQ(tank->GunShotsFired, shots);
}

TEST_F(DemoVehicleGunsTest, TheTanksMachineGunHurtsAGuardStandingBesideIt) {
    CHLOVehicle* tank = Vehicle("YardTank");
    CHLOGrunt* gunner = Soldier("PatrolGuard");
    CHLOGrunt* target = Soldier("PlayerSoldier");
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(target, nullptr);
    tank->Activate(1);
    ASSERT_EQ(gunner->EnterVehicle(1, tank, kCrewRoleGunner), 1);
    FVEC3 at;
    tank->GetPosition(&at);
    const FVEC3 beside{at.x + 700.0f, 0.0f, at.z + 300.0f};
    target->SetPosition(&beside, 1);
    Frames(2);
    const float life = target->Life;
    const ShotLog before = g_shotLog;
    tank->SetPrimaryTarget(target);
    for (int i = 0; i < 400 && target->Life == life; ++i) Frames(1);
    EXPECT_LT(target->Life, life) << "struck by the tank's rounds";
    EXPECT_EQ(g_shotLog.lastObjectId, target->ID);
    EXPECT_GT(g_shotLog.objectHits, before.objectHits);
}

}  // namespace demovehiclegunstest
