// The demo world's vehicles with soldiers aboard, in the running game (the level started and
// stepped through the game's own frame): a guard boards the lorry's back, jumps down while it is
// whole and climbs out of it when it burns; a soldier boards the car through its door's animation;
// the tank's turret turns to its aim with its traverse loop; and a crewed, damaged lorry restores
// into a fresh level start with its crew in their seats and saves again to the same bytes; turned
// turrets and a burning trolley come back from a save as they were, and a damaged chunk of them is
// ignored whole; a lorry that burns out leaves its wreck, which a load brings back smoking and
// burning with its dead driver as he was; a goat sent walking plays its 30-frame walk head first
// at 41.25 units a second and, hurt, plays its death to the end and lies dead; a goat saved while
// it turns and walks loads facing, standing and walking as saved; the bike rider leans, ducks,
// straightens and sits back only on a heavy bike; a rider thrown off with no rag doll free lands
// on foot, still drawn, where vehicles strike him.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DemoObjectsSupport.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOVehicleSave.h"
#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "player/LocalPlayer.h"
#include "PlayerInputTestSupport.h"
#include "shell/Game.h"
#include "shell/SaveState.h"
#include "media/anim/AnimInstance.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/DynamicDataManager.h"
#include "platform/physics/Physics.h"
#include <algorithm>
#include "player/AnimSlots.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"

namespace demovehiclecrewtest {

using demoobjects::DemoObjectsTest;

class DemoVehicleCrewTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        DemoObjectsTest::TearDown();
    }
    static CHLOVehicle* Vehicle(const char* name) { return dynamic_cast<CHLOVehicle*>(Find(name)); }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
    // The yard's bike and its rider switched on: the level seats him on it.
    static void MountTheYardBike(CHLOVehicle*& bike, CHLOGrunt*& rider) {
        bike = Vehicle("YardBike");
        rider = Soldier("BikeRider");
        ASSERT_NE(bike, nullptr);
        ASSERT_NE(rider, nullptr);
        bike->Activate(1);
        rider->Activate(1);
        Frames(2);
        ASSERT_EQ(rider->Vehicle, bike);
    }
    static size_t CountOf(int code, int32_t first) {
        size_t n = 0;
        for (const auto& e : EventsOf(code)) n += !e.words.empty() && e.words[0] == first ? 1 : 0;
        return n;
    }
    std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
    // How far a goat's head lies ahead of its body along its heading (its model's first two nodes).
    static float HeadAhead(CHLOVehicle* goat) {
        auto* anim = static_cast<CAnimInstance*>(goat->Instance);
        const _MATRIX* body = anim->GetNodeWorldMatrix(0);
        const _MATRIX* head = anim->GetNodeWorldMatrix(1);
        if (body == nullptr || head == nullptr) return 0.0f;
        FVEC3 b, h, rotation;
        body->GetTranslation(b);
        head->GetTranslation(h);
        goat->GetRotation(&rotation);
        const float heading = rotation.y * 3.14159265f / 180.0f;
        return (h.x - b.x) * std::sin(heading) + (h.z - b.z) * std::cos(heading);
    }
    // A vehicle's record as the save writes it, and such a record read back through the game's
    // restore of the saved objects (into the object of its identifier).
    static std::vector<uint8_t> RecordOf(const CHLO* hlo) {
        ByteWriter out;
        EXPECT_TRUE(saveHLOState(hlo, out));
        return out.Buffer();
    }
    static void RestoreRecord(const std::vector<uint8_t>& record) {
        ByteReader in(record.data(), record.size());
        HLOSaveCounts counts;
        counts.perType[HLOT_VEHICLE] = 1;
        restoreHLOs(in, counts);
    }
    // The offsets of the save chain's words in which two saves differ.
    static std::string Differences(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
        if (first.size() != second.size()) return "sizes differ";
        std::string differences;
        for (size_t at = kSaveChainOffset; at + 4 <= first.size(); at += 4)
            if (std::memcmp(&first[at], &second[at], 4) != 0) differences += " " + std::to_string(at);
        return differences;
    }
};

TEST_F(DemoVehicleCrewTest, AGuardInTheLorrysBackJumpsDownAndClimbsOutWhenItBurns) {
    CHLOVehicle* truck = Vehicle("YardTruck");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(guard, nullptr);
    truck->Activate(1);
    ASSERT_EQ(truck->GetCrewSize(), 4);
    ASSERT_EQ(truck->RoleOfSeat(3), kCrewRolePassenger);
    ASSERT_EQ(guard->EnterVehicle(3, truck, kCrewRolePassenger), 1);
    Frames(5);
    EXPECT_EQ(guard->Vehicle, truck);
    EXPECT_EQ(truck->GetCrew(3), guard);
    EXPECT_EQ(guard->MovementState, 68) << "sitting as a passenger";
    EXPECT_EQ(CountOf(28, guard->ID), 1u);
    // While the lorry is whole a soldier of the other side jumps down from its back.
    guard->ExitVehicle();
    EXPECT_EQ(guard->LastVehicleRule, 190);
    EXPECT_EQ(guard->Vehicle, nullptr);
    EXPECT_EQ(truck->GetCrew(3), nullptr);
    Frames(5);
    EXPECT_EQ(CountOf(29, guard->ID), 1u);
    // Aboard again, the lorry burns: a soldier who cannot die with it climbs out.
    ASSERT_EQ(guard->EnterVehicle(3, truck, kCrewRolePassenger), 1);
    guard->Destructible = 0;
    Frames(2);
    truck->ApplyDamage(truck->Life + 1.0f, nullptr, 1, 1.0f, 0);
    EXPECT_EQ(truck->IsBurning(), 1);
    Frames(30);
    EXPECT_EQ(truck->Destroyed, 1);
    EXPECT_EQ(guard->Vehicle, nullptr);
    EXPECT_EQ(guard->LastVehicleRule, 71) << "climbing out, not jumping";
    EXPECT_EQ(CountOf(8, truck->ID), 1u);
    EXPECT_EQ(truck->EngineEmitter, 0u);
    EXPECT_EQ(truck->SoundRange, 0.0f);
}

TEST_F(DemoVehicleCrewTest, ASoldierBoardsTheCarThroughItsDoorAndIsSeatedWhenTheAnimationEnds) {
    CHLOVehicle* car = Vehicle("YardCar");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(guard, nullptr);
    StopTheSentry(guard);
    car->Activate(1);
    Frames(2);
    ASSERT_GT(car->DoorCount(), 0) << "the car has its doors";
    ASSERT_EQ(guard->BoardVehicle(1, car, kCrewRolePassenger), 1);
    EXPECT_EQ(guard->MovementState, 107) << "the car's boarding state";
    EXPECT_EQ(guard->BoardingVehicle, car);
    Frames(200);
    EXPECT_EQ(guard->Vehicle, car) << "seated at the animation's end";
    EXPECT_EQ(car->GetCrew(1), guard);
    EXPECT_EQ(CountOf(28, guard->ID), 1u);
}

TEST_F(DemoVehicleCrewTest, TheTanksTurretTurnsToItsAimThroughTheFrame) {
    CHLOVehicle* tank = Vehicle("YardTank");
    ASSERT_NE(tank, nullptr);
    tank->Activate(1);
    Frames(2);
    tank->SetWeaponAim(0, FVEC3{30.0f, 0.0f, 0.0f}, nullptr, 10000.0f);
    Frames(5);
    EXPECT_GT(tank->TurretAngles[0].x, 0.0f);
    EXPECT_LT(tank->TurretAngles[0].x, 30.0f) << "at its rate, not at once";
    EXPECT_EQ(tank->TurretLoopStarts, 1u);
    Frames(100);
    EXPECT_NEAR(tank->TurretAngles[0].x, 30.0f, 0.01f) << "slowing over its last 16 degrees";
}

TEST_F(DemoVehicleCrewTest, ACrewedDamagedLorryRestoresWithItsCrewSeatedAndSavesTheSameBytes) {
    CHLOVehicle* truck = Vehicle("YardTruck");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(guard, nullptr);
    truck->Activate(1);
    ASSERT_EQ(guard->EnterVehicle(3, truck, kCrewRolePassenger), 1);
    truck->HitZone(8, 100, nullptr);
    const uint8_t hull = truck->DamageLevels[1];
    EXPECT_GT(hull, 0);
    Frames(5);
    const std::vector<uint8_t> first = Save();
    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    truck = Vehicle("YardTruck");
    guard = Soldier("PatrolGuard");
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(truck->GetCrew(3), guard);
    EXPECT_EQ(guard->Vehicle, truck);
    EXPECT_EQ(truck->SeatedUnits[3], guard) << "seated again, not only listed";
    EXPECT_EQ(truck->DamageLevels[1], hull);
    const std::vector<uint8_t> second = Save();
    EXPECT_EQ(Differences(first, second), "");
}

// The taxi plane boards by its own animation (205), its door nearest the seat standing open at once
// rather than swinging open part way through as a car's: the player beside it presses ACTION.
TEST_F(DemoVehicleCrewTest, ThePlayerBoardsTheTaxiPlaneByItsAnimationWithItsDoorSnappedOpen) {
    constexpr int kKeyAction = 0x12;
    CHLOVehicle* plane = Vehicle("YardTaxiPlane");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(player, nullptr);
    plane->Activate(1);
    Frames(2);
    ASSERT_GT(plane->DoorCount(), 0) << "the plane has its doors";
    const auto* body = static_cast<const CDrivablePlaneDynObject*>(plane->Dynamics);
    // The player stands beside the plane, facing it.
    FVEC3 at;
    plane->GetPosition(&at);
    const FVEC3 beside{at.x + 250.0f, at.y, at.z};
    player->SetPosition(&beside, 1);
    const FVEC3 facing{0.0f, 270.0f, 0.0f};
    player->SetRotation(&facing);
    g_localPlayers[0].controlledUnit = player;
    Frames(5);
    ASSERT_EQ(g_localPlayers[0].contextActionKind, 7) << "the plane is offered to board";
    HoldControlKey(CONTROL_ACTION, kKeyAction, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyAction, false);
    Frames(1);
    EXPECT_EQ(player->BoardingVehicle, plane) << "boarding by the animation, not seated at once";
    EXPECT_EQ(player->MovementState, 205) << "the plane's own boarding state";
    EXPECT_EQ(player->Vehicle, nullptr);
    ASSERT_NE(player->BoardingDoor, 255);
    const CDrivablePlaneDynObject::Part& door = body->GetPart(player->BoardingDoor);
    EXPECT_EQ(door.angle, door.openAngle) << "open at once";
    Frames(200);
    ASSERT_EQ(player->Vehicle, plane) << "seated at the animation's end";
    // ACTION again: out through the door by the boarding played backwards, the door shut behind.
    Frames(3);
    ASSERT_EQ(g_localPlayers[0].contextActionKind, 4) << "leaving is offered at rest";
    HoldControlKey(CONTROL_ACTION, kKeyAction, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyAction, false);
    Frames(1);
    // The demo plane's record names the plane's kind index: its leaving rule is the plane's.
    EXPECT_EQ(plane->SettingA, 3);
    EXPECT_EQ(player->MovementState, 206) << "the kind's leaving state";
    EXPECT_EQ(player->Vehicle, plane) << "seated while the animation plays";
    const uint8_t out = player->BoardingDoor;
    ASSERT_NE(out, 255) << "the door nearest him opens";
    for (int i = 0; i < 300 && player->Vehicle != nullptr; ++i) Frames(1);
    EXPECT_EQ(player->Vehicle, nullptr) << "out of the plane";
    EXPECT_EQ(player->MovementState, 3);
    EXPECT_NE(body->GetPart(out).angle, body->GetPart(out).openAngle) << "the door closes behind him";
}

// A vehicle that names the player's held item as its key: ACTION locks it while it stands unlocked
// (context action 15) and, locked, unlocks it again for the soldier who carries the key (14). An
// item it does not name offers neither.
TEST_F(DemoVehicleCrewTest, TheKeyInHandLocksAVehicleAndTheKeyCarriedUnlocksIt) {
    constexpr int kKeyAction = 0x12;
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->CurrentItem, nullptr);
    g_localPlayers[0].controlledUnit = player;
    FVEC3 at, rotation;
    player->GetPosition(&at);
    player->GetRotation(&rotation);
    const float yaw = rotation.y * 3.14159265f / 180.0f;
    const auto place = [&](const char* key) {
        return MakeFixed("AAGun", FVEC3{at.x + 150.0f * std::sin(yaw), at.y, at.z + 150.0f * std::cos(yaw)}, player->Player, key);
    };
    const auto pressAction = [&] {
        HoldControlKey(CONTROL_ACTION, kKeyAction, true);
        Frames(1);
        HoldControlKey(CONTROL_ACTION, kKeyAction, false);
        Frames(2);
    };
    CHLOVehicle* gun = place(player->CurrentItem->Stat->name);
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->KeyItemCount, 1u);
    Frames(3);
    ASSERT_EQ(g_localPlayers[0].contextActionKind, 15) << "the key in hand can lock it";
    pressAction();
    EXPECT_EQ(gun->IsKeyFlagSet(), 1) << "locked";
    EXPECT_EQ(g_localPlayers[0].contextActionKind, 14) << "the key carried can unlock it";
    pressAction();
    EXPECT_EQ(gun->IsKeyFlagSet(), 0) << "unlocked again";
    gun->Activate(0);  // out of the active lists: no longer offered

    CHLOVehicle* other = place("Binoculars");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(std::string(player->CurrentItem->Stat->name), "Binoculars");
    Frames(3);
    EXPECT_NE(g_localPlayers[0].contextActionKind, 15);
    pressAction();
    EXPECT_EQ(other->IsKeyFlagSet(), 0) << "a key it does not name locks nothing";
}

TEST_F(DemoVehicleCrewTest, APlayerAtTheAntiAircraftGunStaysSeatedUntilItPointsAhead) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    HLODefLease def;
    _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, "AAGun", "model name");
    _HLODEF::CopyName(def->StatName, sizeof def->StatName, "AAGun", "stat name");
    def->StatType = STAT_MACHINE;
    def->Type = HLOT_VEHICLE;
    FVEC3 at;
    player->GetPosition(&at);
    def->Position = FVEC3{at.x + 200.0f, at.y, at.z};
    def->Player = player->Player;
    def->Flags = HLOF_ACTIVE;
    def->ID = -1;
    def->StartWaypoint = -1;
    auto* gun = dynamic_cast<CHLOVehicle*>(g_pHLOManager->CreateHLO(*def));
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->RoleOfSeat(0), kCrewRoleGunner);
    g_localPlayers[0].controlledUnit = player;
    ASSERT_EQ(player->EnterVehicle(0, gun, kCrewRoleGunner), 1);
    gun->SetWeaponAim(0, FVEC3{90.0f, 0.0f, 0.0f}, nullptr, 10000.0f);
    Frames(100);
    ASSERT_GT(gun->TurretAngles[0].x, 45.0f);
    player->ExitVehicle();
    EXPECT_EQ(player->Vehicle, gun) << "seated while the gun turns ahead";
    bool leftEarly = false;
    for (int i = 0; i < 400 && player->Vehicle != nullptr; ++i) {
        Frames(1);
        if (player->Vehicle == nullptr && std::fabs(gun->TurretAngles[0].x) >= 3.0f) leftEarly = true;
    }
    EXPECT_EQ(player->Vehicle, nullptr) << "out once the gun points ahead";
    EXPECT_FALSE(leftEarly);
    EXPECT_LT(std::fabs(gun->TurretAngles[0].x), 3.0f);
}

TEST_F(DemoVehicleCrewTest, TurnedTurretsAndABurningTrolleyRestoreAndSaveTheSameBytes) {
    CHLOVehicle* tank = Vehicle("YardTank");
    CHLOVehicle* truck = Vehicle("YardTruck");
    // The trolley burns with no one aboard (no crew member dies with it).
    CHLOVehicle* trolley = Vehicle("YardTrolley");
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(trolley, nullptr);
    for (CHLOVehicle* v : {tank, truck, trolley}) v->Activate(1);
    Frames(2);
    // The tank's turret is saved half way round (still turning), the lorry's gun at rest on its aim.
    tank->SetWeaponAim(0, FVEC3{60.0f, 0.0f, 0.0f}, nullptr, 10000.0f);
    truck->SetWeaponAim(0, FVEC3{-40.0f, 0.0f, 5.0f}, nullptr, 10000.0f);
    Frames(200);
    tank->SetWeaponAim(0, FVEC3{-120.0f, 0.0f, 0.0f}, nullptr, 10000.0f);
    Frames(3);
    trolley->ApplyDamage(trolley->Life + 1.0f, nullptr, 1, 1.0f, 0);
    ASSERT_EQ(trolley->IsBurning(), 1);
    Frames(2);
    const FVEC3 tankYaw = tank->TurretAngles[0];
    const FVEC3 tankWant = tank->TurretTargets[0];
    const FVEC3 truckYaw = truck->TurretAngles[0];
    const FVEC3 truckPitch = truck->TurretAngles[1];
    ASSERT_NE(tankYaw.x, tankWant.x) << "saved while turning";
    ASSERT_NE(truckYaw.x, 0.0f);
    const uint32_t burnOut = trolley->BurnOutTime;
    const std::vector<uint8_t> first = Save();

    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    tank = Vehicle("YardTank");
    truck = Vehicle("YardTruck");
    trolley = Vehicle("YardTrolley");
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(trolley, nullptr);
    EXPECT_EQ(tank->TurretAngles[0].x, tankYaw.x);
    EXPECT_EQ(tank->TurretTargets[0].x, tankWant.x);
    EXPECT_EQ(truck->TurretAngles[0].x, truckYaw.x);
    EXPECT_EQ(truck->TurretAngles[1].z, truckPitch.z);
    EXPECT_EQ(trolley->IsBurning(), 1);
    EXPECT_EQ(trolley->BurnOutTime, burnOut);
    const std::vector<uint8_t> second = Save();
    EXPECT_EQ(Differences(first, second), "");

    // The trolley burns on to its own burn-out time, not at the first frame after the load.
    Frames(1);
    EXPECT_EQ(trolley->Destroyed, 0) << "still burning after the load";
    EXPECT_EQ(trolley->IsBurning(), 1);
    Frames(30);
    EXPECT_EQ(trolley->Destroyed, 1);
    // The tank's turret carries on to the aim it had.
    Frames(300);
    EXPECT_NEAR(tank->TurretAngles[0].x, tankWant.x, 0.01f);
}

TEST_F(DemoVehicleCrewTest, ABurntOutLorryLeavesItsWreckAndALoadRestartsTheWrecksSmokeAndFire) {
    CHLOVehicle* truck = Vehicle("YardTruck");
    ASSERT_NE(truck, nullptr);
    truck->Activate(1);
    Frames(5);
    CEnvInstance* model = truck->Instance;
    CEnvInstance* wreck = truck->WreckModel;
    ASSERT_NE(wreck, nullptr) << "made hidden with the lorry";
    EXPECT_NE(wreck->flags & INSTF_HIDDEN, 0u);
    CHLOGrunt* driver = AsGrunt(truck->GetCrew(0));
    ASSERT_NE(driver, nullptr);
    truck->ApplyDamage(truck->Life + 1.0f, nullptr, 1, 1.0f, 0);
    ASSERT_EQ(truck->IsBurning(), 1);
    EXPECT_EQ(truck->Instance, model) << "whole while it burns";
    // Frame by frame to its burn-out: the wreck is placed where the lorry was at that frame.
    FVEC3 at, was;
    for (int frame = 0; frame < 30 && truck->Destroyed == 0; ++frame) {
        model->GetPosition(was);
        Frames(1);
    }
    ASSERT_EQ(truck->Destroyed, 1);
    truck->Instance->GetPosition(at);
    EXPECT_EQ(truck->Instance, wreck) << "the wreck took the lorry's place";
    EXPECT_EQ(truck->WreckModel, model);
    EXPECT_NEAR(at.x, was.x, 1.0f) << "within the settling of one frame";
    EXPECT_NEAR(at.y, was.y, 1.0f);
    EXPECT_NEAR(at.z, was.z, 1.0f);
    EXPECT_EQ(wreck->flags & INSTF_HIDDEN, 0u);
    EXPECT_NE(model->flags & INSTF_HIDDEN, 0u);
    EXPECT_NE(truck->Flags & HLOF_ACTIVE, 0u) << "a wreck stays in the world";
    ASSERT_NE(truck->Smoke, nullptr);
    ASSERT_NE(truck->WreckFire, nullptr);
    EXPECT_EQ(truck->Smoke->attached, wreck);
    EXPECT_EQ(truck->WreckFire->attached, wreck);
    EXPECT_EQ(truck->Smoke->activeTime, 45.0f);
    EXPECT_EQ(truck->WreckFire->activeTime, 30.0f);
    EXPECT_NE(truck->DestroyedTime, 0u);

    // Three seconds on, a save and a load: the lorry is its wreck again, smoking and burning for
    // what was left of each.
    Frames(150);
    const uint32_t destroyedAt = truck->DestroyedTime;
    // The driver died with the lorry, taken out of the world with it.
    ASSERT_EQ(driver->Life, 0.0f);
    ASSERT_EQ(driver->Flags & HLOF_ACTIVE, 0u);
    const int32_t driverId = driver->ID;
    const int32_t driverState = driver->MovementState;
    const uint32_t driverLook = driver->Instance->flags;
    const std::vector<uint8_t> first = Save();
    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    truck = Vehicle("YardTruck");
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->DestroyedTime, destroyedAt);
    EXPECT_EQ(truck->WreckShown, 1);
    // The dead driver stays as he was saved, not laid down dead beside the wreck.
    driver = AsGrunt(g_pHLOManager->GetHLO(driverId));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->MovementState, driverState);
    EXPECT_EQ(driver->Instance->flags, driverLook);
    ASSERT_NE(truck->WreckModel, nullptr);
    EXPECT_NE(truck->WreckModel->flags & INSTF_HIDDEN, 0u) << "the whole lorry hidden again";
    EXPECT_EQ(truck->Instance->flags & INSTF_HIDDEN, 0u);
    const float elapsed = static_cast<float>(g_pGameClock->GetMilliseconds() - destroyedAt) * 0.001f;
    EXPECT_GT(elapsed, 2.9f);
    ASSERT_NE(truck->Smoke, nullptr) << "the smoke restarted";
    ASSERT_NE(truck->WreckFire, nullptr) << "the fire restarted";
    EXPECT_NE(truck->Smoke->flags & EMITF_ACTIVE, 0u);
    EXPECT_NE(truck->WreckFire->flags & EMITF_ACTIVE, 0u);
    EXPECT_EQ(truck->Smoke->attached, truck->Instance);
    EXPECT_NEAR(truck->Smoke->activeTimeLeft, 45.0f - elapsed, 0.001f);
    EXPECT_NEAR(truck->WreckFire->activeTimeLeft, 30.0f - elapsed, 0.001f);
    EXPECT_EQ(Differences(first, Save()), "");
}

TEST_F(DemoVehicleCrewTest, AGoatWalksAtFortyOneAndAQuarterUnitsASecondOnItsThirtyFrameWalkAndPlaysItsDeathToTheEnd) {
    // A goat as a level makes one from its statistics: on its animated model, without physics.
    CHLOVehicle* goat = MakeFixed("Goat", FVEC3{2000.0f, 10.0f, 3000.0f}, 0);
    ASSERT_NE(goat, nullptr);
    ASSERT_EQ(goat->GetPropulsion(), PROP_GOAT);
    ASSERT_NE(goat->Instance->stateFlags & INSTS_ANIMATED, 0u) << "the goat statistic names the animated model";
    auto* anim = static_cast<CAnimInstance*>(goat->Instance);
    Frames(2);
    EXPECT_EQ(goat->MovementState, 7) << "standing";
    EXPECT_EQ(anim->GetLayerAnim(0), GetSlotAnim(81));
    // Sent to a place far ahead, the way it faces.
    FVEC3 at, rotation;
    goat->GetPosition(&at);
    goat->GetRotation(&rotation);
    const float heading = rotation.y * 3.14159265f / 180.0f;
    goat->Destination = FVEC3{at.x + 5000.0f * std::sin(heading), at.y, at.z + 5000.0f * std::cos(heading)};
    goat->SetVehicleAction(VA_FOLLOW_WAYPOINTS);
    ASSERT_EQ(goat->RequestAction(5), 1);
    EXPECT_EQ(goat->MovementState, 8) << "walking";
    ASSERT_NE(GetSlotAnim(83), nullptr);
    EXPECT_EQ(anim->GetLayerAnim(0), GetSlotAnim(83));
    EXPECT_EQ(anim->GetLayerFrameCount(0), 30.0f);
    EXPECT_FLOAT_EQ(goat->Speed, 41.25f) << "82.5 units a loop of 30 frames at 15 a second";
    EXPECT_GT(HeadAhead(goat), 30.0f) << "it walks head first";
    // Up to its walking speed (123.75 units a second squared), then a second of walking.
    Frames(25);
    FVEC3 from, to;
    goat->GetPosition(&from);
    const float walkFrame = anim->GetLayerFrame(0);
    Frames(50);
    goat->GetPosition(&to);
    EXPECT_EQ(goat->MovementState, 8);
    EXPECT_FLOAT_EQ(goat->CurrentSpeed, 41.25f);
    EXPECT_NEAR(Vec3Length(Vec3Sub(FVEC3{to.x, 0.0f, to.z}, FVEC3{from.x, 0.0f, from.z})), 41.25f, 0.5f);
    // A second is half a loop of the walk: the frame steps on by 15 (round the loop).
    EXPECT_NEAR(std::fmod(anim->GetLayerFrame(0) - walkFrame + 30.0f, 30.0f), 15.0f, 0.5f);
    Frames(50);
    EXPECT_EQ(anim->IsLayerPlaying(0), 1) << "the walk loops on past its first round";

    // Hurt, it dies by its states: dying on its own death animation, then dead when that ends.
    goat->ApplyDamage(goat->Life + 1.0f, nullptr, 1, 1.0f, 0);
    Frames(1);
    EXPECT_EQ(goat->MovementState, 11) << "dying";
    ASSERT_NE(GetSlotAnim(84), nullptr);
    EXPECT_EQ(anim->GetLayerAnim(0), GetSlotAnim(84));
    EXPECT_EQ(anim->IsLayerPlaying(0), 1);
    int frames = 1;
    while (goat->MovementState == 11 && frames < 500) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(goat->MovementState, 5) << "dead once the death has played";
    // Played once (to its last of 15 frames at 15 a second) after a third of a second's blend.
    EXPECT_NEAR(frames * 0.02f, 1.0f / 3.0f + 14.0f / 15.0f, 0.1f);
    EXPECT_EQ(goat->Destroyed, 1);
    goat->GetPosition(&at);
    Frames(20);
    goat->GetPosition(&to);
    EXPECT_EQ(goat->MovementState, 5) << "dead stays dead";
    EXPECT_FLOAT_EQ(Vec3Length(Vec3Sub(to, at)), 0.0f) << "a dead goat walks no further";
    // It lies as its death ended, its body down on its side (55 above its hooves when standing).
    FVEC3 body;
    anim->GetNodeWorldMatrix(0)->GetTranslation(body);
    EXPECT_LT(body.y - to.y, 20.0f) << "lying, not standing up again";
}

TEST_F(DemoVehicleCrewTest, AGoatSavedWhileItTurnsAndWalksLoadsFacingAndWalkingAsSavedAndSavesTheSameRecord) {
    // The goat a level's record makes (a level's identifier). The demo level places none: one
    // unit more would change the random draws, and so the kept logs, of every demo recording. So
    // the goat is made here, and made again after the load into a fresh level start, where its
    // saved record is read back through the game's own record restore.
    constexpr int32_t kGoatId = 19;
    ASSERT_EQ(g_pHLOManager->GetHLO(kGoatId), nullptr) << "the identifier is free in the demo level";
    const auto makeGoat = [] {
        CHLOVehicle* made = MakeFixed("Goat", FVEC3{1800.0f, 0.0f, 7000.0f}, 0);
        if (made != nullptr) made->ID = kGoatId;
        return made;
    };
    CHLOVehicle* goat = makeGoat();
    ASSERT_NE(goat, nullptr);
    Frames(2);
    // Sent to a place off to its right: it turns towards it as it walks, and is saved doing so.
    FVEC3 at, rotation;
    goat->GetPosition(&at);
    goat->GetRotation(&rotation);
    const float start = rotation.y;
    goat->Destination = FVEC3{at.x + 3000.0f, at.y, at.z};
    goat->SetVehicleAction(VA_FOLLOW_WAYPOINTS);
    ASSERT_EQ(goat->RequestAction(5), 1);
    Frames(60);
    goat->GetPosition(&at);
    goat->GetRotation(&rotation);
    ASSERT_EQ(goat->MovementState, 8);
    ASSERT_GT(std::fabs(AngleDifference(start, rotation.y)), 10.0f) << "turning towards the place";
    ASSERT_GT(std::fabs(AngleDifference(rotation.y, 90.0f)), 10.0f) << "not facing it yet";
    const float speed = goat->CurrentSpeed;
    const std::vector<uint8_t> record = RecordOf(goat);
    (void)Save();

    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    goat = makeGoat();
    ASSERT_NE(goat, nullptr);
    RestoreRecord(record);
    FVEC3 loadedAt, loadedRotation;
    goat->GetPosition(&loadedAt);
    goat->GetRotation(&loadedRotation);
    EXPECT_EQ(loadedAt.x, at.x);
    EXPECT_EQ(loadedAt.y, at.y) << "standing where it stood";
    EXPECT_EQ(loadedAt.z, at.z);
    EXPECT_NEAR(AngleDifference(loadedRotation.y, rotation.y), 0.0f, 0.001f) << "facing as saved";
    FVEC3 up;
    goat->Instance->worldMatrix.TransformNormal(FVEC3{0.0f, 1.0f, 0.0f}, up);
    EXPECT_NEAR(up.y, 1.0f, 0.001f) << "upright";
    EXPECT_EQ(goat->MovementState, 8);
    EXPECT_EQ(goat->CurrentSpeed, speed);
    const auto* anim = static_cast<CAnimInstance*>(goat->Instance);
    EXPECT_EQ(anim->GetLayerAnim(0), GetSlotAnim(83)) << "on its walk again";
    EXPECT_EQ(anim->IsLayerPlaying(0), 1);
    EXPECT_EQ(RecordOf(goat), record);
    // It walks on from there head first the way it faced, still turning towards its place.
    Frames(10);
    FVEC3 later;
    goat->GetPosition(&later);
    const float heading = std::atan2(later.x - loadedAt.x, later.z - loadedAt.z) * 57.29578f;
    EXPECT_NEAR(AngleDifference(heading, loadedRotation.y), 0.0f, 5.0f) << "onwards, not backwards";
    EXPECT_GT(Vec3Length(Vec3Sub(later, loadedAt)), 5.0f);
    EXPECT_GT(HeadAhead(goat), 30.0f) << "head first";
}

TEST_F(DemoVehicleCrewTest, APhysicsVehicleOnAModelTheWorldTurnsLoadsFacingAsSavedAndSavesTheSameRecord) {
    // A car's statistics and physics on a model of skeleton-kind nodes (the goat's), which the
    // world places turned half round under a vehicle that is not a turned object: it reads its
    // heading half round from its record's, and a load must bring back that reading.
    HLODefLease def;
    _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, "Goat", "model name");
    _HLODEF::CopyName(def->StatName, sizeof def->StatName, "DemoCar", "stat name");
    def->StatType = STAT_MACHINE;
    def->Type = HLOT_VEHICLE;
    def->Position = FVEC3{3000.0f, 20.0f, 6000.0f};
    def->InstanceFlags = 0x200000u;  // with its physics
    def->Flags = HLOF_ACTIVE;
    def->StartWaypoint = -1;
    def->InstanceKind = -1;
    int32_t putAwayId = 1000;
    const auto make = [&] {
        // Its ".dyn" data is read while it is made, as while a level's objects are read.
        CDynamicDataManager data;
        g_pDynamicDataManager = &data;
        def->ID = -1;
        auto* made = dynamic_cast<CHLOVehicle*>(g_pHLOManager->CreateHLO(*def));
        g_pDynamicDataManager = nullptr;
        if (made != nullptr) made->ID = 19;
        return made;
    };
    // The one saved is put away (switched off, under another identifier) before the record is
    // read into one made afresh, as a fresh level start makes it.
    const auto putAway = [&](CHLOVehicle* car) {
        car->Activate(0);
        car->ID = ++putAwayId;
    };
    float x = 3000.0f;
    for (const float yaw : {30.0f, 100.0f, 271.3f}) {
        def->Rotation = FVEC3{0.0f, yaw, 0.0f};
        def->Position = FVEC3{x += 1500.0f, 20.0f, 6000.0f};
        CHLOVehicle* car = make();
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->Dynamics, nullptr);
        ASSERT_NE(car->Instance->stateFlags & INSTS_TURNED, 0u) << "placed turned";
        Frames(20);
        FVEC3 saved, loaded;
        car->GetRotation(&saved);
        const std::vector<uint8_t> record = RecordOf(car);
        putAway(car);

        car = make();
        ASSERT_NE(car, nullptr);
        RestoreRecord(record);
        car->GetRotation(&loaded);
        EXPECT_EQ(loaded.y, saved.y) << yaw << ": facing as saved, not half round";
        EXPECT_EQ(RecordOf(car), record) << yaw;
        putAway(car);
    }
}

TEST_F(DemoVehicleCrewTest, TheBikeRiderLeansWithTheSteeringDucksAndStraightensAndSitsBackOnlyOnAHeavyBike) {
    CHLOVehicle* bike = nullptr;
    CHLOGrunt* rider = nullptr;
    ASSERT_NO_FATAL_FAILURE(MountTheYardBike(bike, rider));
    auto* dyn = static_cast<CBikeDynObject*>(bike->Dynamics);
    ASSERT_NE(dyn, nullptr);
    // Riding upright: the frame's rider step takes it from the bike's steering.
    rider->SetMovementState(102);
    const auto ride = [&](float steering, int frames) {
        // Rolling: a bike steers only once it moves.
        for (int i = 0; i < frames; ++i) {
            dyn->SetThrottle(0.5f);
            dyn->SetSteering(steering, 1);
            Frames(1);
        }
    };
    struct Case {
        const char* what;
        float steering;
        bool ducked;
        int32_t state;
    };
    const Case cases[] = {
        {"steering right leans", 0.4f, false, 101},
        {"steering left leans", -0.4f, false, 101},
        {"ducked, the lean is the ducked one", 0.4f, true, 162},
        {"straight ahead straightens", 0.0f, false, 102},
    };
    for (const Case& c : cases) {
        dyn->SetFlags(c.ducked ? dyn->GetFlags() | CBikeDynObject::kFlagLowProfile
                               : dyn->GetFlags() & ~CBikeDynObject::kFlagLowProfile);
        // Long enough for the bike's steering to settle on its new demand.
        ride(c.steering, 80);
        EXPECT_EQ(rider->MovementState, c.state) << c.what;
        EXPECT_EQ(rider->GruntFlags & 0x100000u, 0u) << c.what << ": the demo bike is too light to sit back on";
        if (c.state == 101 || c.state == 162) {
            EXPECT_NEAR(rider->RiderLean, 0.5f + std::clamp(dyn->GetSteerCurrent(), -0.5f, 0.5f), 0.001f) << c.what;
        }
    }
    // Straightening comes back to the middle by at most 0.05 a step.
    EXPECT_NEAR(rider->RiderLean, 0.5f, 0.001f);

    // Who may sit back: only on a bike of 501 or more that neither brakes nor lies on its side.
    struct SitBack {
        bool braking, onItsSide;
        float weight;
        bool sits;
    };
    const SitBack sitBack[] = {
        {false, false, 501.0f, true}, {false, false, 500.0f, false}, {true, false, 900.0f, false},
        {false, true, 900.0f, false}, {false, false, 100.0f, false},
    };
    for (const SitBack& c : sitBack)
        EXPECT_EQ(CHLOGrunt::BikeLetsRiderSitBack(c.braking, c.onItsSide, c.weight), c.sits)
            << c.braking << c.onItsSide << " " << c.weight;
}

TEST_F(DemoVehicleCrewTest, ARiderThrownOffWithNoFreeRagDollLandsOnFootStillDrawnWhereVehiclesStrikeHim) {
    CHLOVehicle* bike = nullptr;
    CHLOGrunt* rider = nullptr;
    ASSERT_NO_FATAL_FAILURE(MountTheYardBike(bike, rider));
    EXPECT_EQ(rider->Instance->stateFlags & INSTS_MOVABLE, 0u) << "his own bike does not strike its rider";
    // Six bodies lie elsewhere: no rag doll is free for an AI soldier.
    int owners[CDynamicsManager::kRagDollCount] = {};
    for (int& owner : owners) {
        int index = -1;
        ASSERT_NE(g_pDynamicsManager->TakeFreeRagDoll(&index, &owner), nullptr);
    }
    // What the bike's crash does to its riders.
    bike->ThrowRiders(0);
    const uint32_t drawnBefore = CEnvInstance::s_renderFrame;
    Frames(5);
    EXPECT_EQ(CountOf(80, rider->ID), 1u) << "knocked out";
    EXPECT_EQ(rider->HeldProp, nullptr);
    EXPECT_EQ(rider->Vehicle, nullptr);
    EXPECT_GT(rider->Life, 0.0f);
    EXPECT_EQ(rider->Instance->flags & INSTF_HIDDEN, 0u);
    EXPECT_GT(rider->Instance->renderStamp, drawnBefore) << "drawn by the frames since";
    EXPECT_NE(rider->Instance->stateFlags & INSTS_MOVABLE, 0u) << "on foot, vehicles strike him again";
    for (int i = 0; i < CDynamicsManager::kRagDollCount; ++i) g_pDynamicsManager->ReleaseRagDoll(i);
}

TEST_F(DemoVehicleCrewTest, ADamagedTurretAndBurningChunkChangesNoVehicle) {
    CHLOVehicle* tank = Vehicle("YardTank");
    ASSERT_NE(tank, nullptr);
    auto chunk = [&](uint32_t tag, uint32_t version, uint32_t count, float angle, int32_t records) {
        ByteWriter out;
        out.U32(tag);
        out.U32(version);
        out.U32(count);
        for (int32_t r = 0; r < records; ++r) {
            out.I32(tank->ID);
            out.U32(1234);
            out.F32(0.3f);
            for (int i = 0; i < 20; ++i) {
                out.F32(angle);
                out.F32(0.0f);
                out.F32(0.0f);
            }
        }
        return out.Buffer();
    };
    const uint32_t tag = VehicleTurretBurnTag();
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool readerStays;
    };
    const Case cases[] = {
        {"another version", chunk(tag, 2, 1, 10.0f, 1), true},
        {"another tag", chunk(tag + 1, 1, 1, 10.0f, 1), true},
        {"a count past the save", chunk(tag, 1, 1000, 10.0f, 1), true},
        {"an angle that is no number", chunk(tag, 1, 1, nan, 1), false},
        {"an angle beyond a turn", chunk(tag, 1, 1, 1000.0f, 1), false},
        {"nothing saved", std::vector<uint8_t>(12, 0), true},
    };
    for (const Case& c : cases) {
        tank->TurretAngles[0] = FVEC3{};
        tank->BurnOutTime = 0;
        ByteReader in(c.bytes.data(), c.bytes.size());
        RestoreVehicleTurretBurnState(in);
        EXPECT_EQ(tank->TurretAngles[0].x, 0.0f) << c.what;
        EXPECT_EQ(tank->BurnOutTime, 0u) << c.what;
        if (c.readerStays) {
            EXPECT_EQ(in.Position(), 0u) << c.what << ": left for what follows";
        }
    }
    // The sound chunk is taken.
    const std::vector<uint8_t> good = chunk(tag, 1, 1, 10.0f, 1);
    ByteReader in(good.data(), good.size());
    RestoreVehicleTurretBurnState(in);
    EXPECT_EQ(tank->TurretAngles[0].x, 10.0f);
    EXPECT_EQ(tank->BurnOutTime, 1234u);
    EXPECT_EQ(in.Position(), good.size());
}

}  // namespace demovehiclecrewtest
