// The demo world's vehicles in the running game: the level started through the game's own frame
// makes them on their physics (drivers of the base kind seated), their engine loops follow their
// activity, the car's driver takes the local player's sticks, and every vehicle, moving, is saved,
// restored into a fresh level start and saved again to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DemoObjectsSupport.h"
#include "dynamics/WheeledDynObject.h"
#include "media/sound/Sound.h"
#include "objects/HLOFactory.h"
#include "objects/HLOVehicle.h"
#include "objects/TestUnit.h"
#include "player/LocalPlayer.h"
#include "shell/Game.h"
#include "shell/LevelStart.h"
#include "shell/SaveState.h"
#include "world/WaypointManager.h"

namespace demovehiclestest {

using demoobjects::DemoObjectsTest;

const char* const kVehicles[] = {"YardCar",     "YardTruck",     "YardBike", "YardTank",
                                 "YardTrolley", "YardTaxiPlane", "YardPlane"};

class DemoVehiclesTest : public DemoObjectsTest {
protected:
    void SetUp() override {
        SetExtraHLOKinds(&CHLOTestUnit::RegisterAsSoldierKind);
        DemoObjectsTest::SetUp();
        // The world's vehicles wait inactive until something wakes them.
        for (const char* name : kVehicles)
            if (CHLOVehicle* v = Vehicle(name)) v->Activate(1);
    }
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) {
            p.controlledUnit = nullptr;
            p.turn = p.forward = 0.0f;
        }
        DemoObjectsTest::TearDown();
        SetExtraHLOKinds(nullptr);
    }
    static CHLOVehicle* Vehicle(const char* name) { return dynamic_cast<CHLOVehicle*>(Find(name)); }
    std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
    // The words in which two saves differ beyond the last bits of a float, by offset; the words
    // that differ only there are counted in `tiny`.
    static std::string Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* tiny) {
        *tiny = 0;
        if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
        std::string found;
        for (size_t at = kSaveChainOffset; at + 4 <= a.size(); at += 4) {
            if (std::memcmp(&a[at], &b[at], 4) == 0) continue;
            float x = 0.0f, y = 0.0f;
            std::memcpy(&x, &a[at], 4);
            std::memcpy(&y, &b[at], 4);
            // The moving car's restored heading reads back a few thousandths of a degree off (its
            // instance angles come back through the matrix its physics poses): counted, not equal.
            const float wrapped = std::fabs(std::remainder(x - y, 360.0f));
            if (std::isfinite(x) && (std::fabs(x - y) <= 1e-4f * std::max(1.0f, std::fabs(x)) || wrapped <= 0.01f)) {
                ++*tiny;
                continue;
            }
            found += " " + std::to_string(at) + " (" + std::to_string(x) + " " + std::to_string(y) + ")";
        }
        return found;
    }
};

TEST_F(DemoVehiclesTest, TheWorldsVehiclesStandOnTheirPhysicsWithTheirDriversSeated) {
    for (const char* name : kVehicles) {
        CHLOVehicle* v = Vehicle(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_NE(v->Dynamics, nullptr) << name;
        EXPECT_EQ(v->DynamicsActive, 1) << name;
    }
    CHLOVehicle* car = Vehicle("YardCar");
    EXPECT_EQ(CHLO::IdOf(car->GetDriver()), 32) << "the creation record's crew entry";
    EXPECT_EQ(car->WheelCount, 4);
    EXPECT_EQ(Vehicle("YardTruck")->GetWeaponCount(), 2);
    EXPECT_EQ(Vehicle("YardTank")->TrackPartCount, 2);
}

TEST_F(DemoVehiclesTest, TheEngineLoopsStartOnActivationAndAreReleasedOnDeactivation) {
    ASSERT_NE(g_pSoundManager, nullptr);
    CHLOVehicle* truck = Vehicle("YardTruck");
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(truck->SoundBank, nullptr) << "the Engine bank";
    truck->Activate(0);
    EXPECT_EQ(truck->EngineEmitter, 0u);
    EXPECT_EQ(truck->IdleEmitter, 0u);
    truck->Activate(1);
    const uint32_t idle = truck->IdleEmitter;
    EXPECT_NE(idle, 0u) << "a stopped truck with a driver idles";
    EXPECT_NE(g_pSoundManager->FindEmitter(idle), nullptr);
    truck->SetThrottle(1.0f, 1);
    EXPECT_NE(truck->EngineEmitter, 0u) << "moving off starts the running loop";
    EXPECT_EQ(truck->IdleEmitter, 0u);
    Frames(5);
    truck->Activate(0);
    EXPECT_EQ(truck->EngineEmitter, 0u);
    EXPECT_EQ(truck->IdleEmitter, 0u);
    truck->Activate(1);
    truck->SilenceEngine(1);
    EXPECT_EQ(truck->EngineEmitter, 0u);
    truck->Activate(0);
    truck->Activate(1);
    EXPECT_EQ(truck->EngineEmitter, 0u) << "a silenced engine starts nothing";
    EXPECT_EQ(truck->IdleEmitter, 0u);
}

TEST_F(DemoVehiclesTest, TheCarFollowsTheLocalPlayersSticksThroughTheFrame) {
    CHLOVehicle* car = Vehicle("YardCar");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetDriver(), nullptr);
    car->GetDriver()->Activate(1);
    Frames(25);
    FVEC3 start;
    car->GetPosition(&start);
    g_localPlayers[0].controlledUnit = car->GetDriver();
    // FORWARD's key held through the game's frame.
    const plat::LPARAM w = static_cast<plat::LPARAM>(0x11) << 16 | 1;
    InputHandleMessage(plat::WM_KEYDOWN, 0, w);
    Frames(100);
    FVEC3 now;
    car->GetPosition(&now);
    EXPECT_GT(Vec3Length(Vec3Sub(now, start)), 300.0f) << "two seconds at full throttle";
    EXPECT_EQ(car->Throttle, 1.0f);
    EXPECT_GT(car->AverageSpeed, 100.0f);
    EXPECT_NE(car->EngineEmitter, 0u);
    InputHandleMessage(plat::WM_KEYUP, 0, w);
    Frames(50);
    EXPECT_NEAR(car->Throttle, 0.6f, 0.02f) << "let go, it falls by 0.4 a second";
}

TEST_F(DemoVehiclesTest, EveryVehicleMovingRestoresIntoAFreshLevelStartAndSavesTheSameBytes) {
    // The car and the truck drive off towards the proving ground's truck loop.
    CHLOVehicle* car = Vehicle("YardCar");
    ASSERT_NE(car, nullptr);
    for (CHLOVehicle* v : {car, Vehicle("YardTruck")}) {
        v->SetWaypoint(9);
        v->StartMoveTo(g_pWaypointManager->GetPosition(9));
        v->DestinationKind = 1;
        v->VehicleAction = VA_FOLLOW_WAYPOINTS;
    }
    Frames(60);
    EXPECT_GT(car->Throttle, 0.0f);
    FVEC3 carAt, carTurn;
    car->GetPosition(&carAt);
    car->GetRotation(&carTurn);
    const std::vector<uint8_t> first = Save();

    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    car = Vehicle("YardCar");
    ASSERT_NE(car, nullptr);
    FVEC3 at, turn;
    car->GetPosition(&at);
    car->GetRotation(&turn);
    EXPECT_LT(Vec3Length(Vec3Sub(at, carAt)), 0.1f) << "within 1 mm";
    for (float d : {turn.x - carTurn.x, turn.y - carTurn.y, turn.z - carTurn.z})
        EXPECT_LT(std::fabs(std::remainder(d, 360.0f)), 0.5f);
    EXPECT_EQ(CHLO::IdOf(car->GetDriver()), 32) << "the seat comes back by identifier";
    const std::vector<uint8_t> second = Save();
    int tiny = 0;
    EXPECT_EQ(Differences(first, second, &tiny), "");
    // The instance angles read back from a matrix the physics posed may differ in their last bits.
    EXPECT_LE(tiny, 4);

}

}  // namespace demovehiclestest
