// The demo world's vehicles in the running game: the level started through the game's own frame
// makes them on their physics (drivers of the base kind seated), their engine loops follow their
// activity, the car's driver takes the local player's sticks (it rams the lorry, and both lose
// their share of the impact; driven off the field's edge it is switched off), and every vehicle,
// moving, is saved, restored into a fresh level start and saved again to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AnimSkeletonSupport.h"
#include "DemoObjectsSupport.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLODef.h"
#include "objects/HLOVehicle.h"
#include "tests/support/TestUnit.h"
#include "player/LocalPlayer.h"
#include "platform/gfx/GfxDevice.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "shell/Game.h"
#include "shell/LevelStart.h"
#include "shell/SaveState.h"
#include "world/WaypointManager.h"

namespace demovehiclestest {

using demoobjects::DemoObjectsTest;

const char* const kVehicles[] = {"YardCar",       "YardTruck",     "YardBike", "YardTank",  "YardTrolley",
                                 "YardTaxiPlane", "YardHalfTrack", "YardHeli", "YardTrain", "YardPlane"};

class DemoVehiclesTest : public DemoObjectsTest {
protected:
    void SetUp() override {
        SetExtraHLOKinds(&CHLOTestUnit::RegisterAsSoldierKind);
        DemoObjectsTest::SetUp();
        if (IsSkipped()) return;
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
    // The words in which two saves differ, by offset and as floats.
    static std::string Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
        std::string found;
        for (size_t at = kSaveChainOffset; at + 4 <= a.size(); at += 4) {
            if (std::memcmp(&a[at], &b[at], 4) == 0) continue;
            float x = 0.0f, y = 0.0f;
            std::memcpy(&x, &a[at], 4);
            std::memcpy(&y, &b[at], 4);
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

// The car, driven by the local player's FORWARD key off the proving ground's north edge, leaves
// the level's box: the monitor's vehicle slice switches it off, where inside the level it stayed on.
TEST_F(DemoVehiclesTest, ACarDrivenOffTheFieldsEdgeIsSwitchedOffOnceOutsideTheLevel) {
    CHLOVehicle* car = Vehicle("YardCar");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetDriver(), nullptr);
    car->GetDriver()->Activate(1);
    // Facing north 800 short of the field's edge (z 10000).
    ASSERT_TRUE(car->SetPlacement(FVEC3{3000.0f, 20.0f, 9200.0f}, FVEC3{}, 0, 1));
    Frames(25);
    g_localPlayers[0].controlledUnit = car->GetDriver();
    const plat::LPARAM w = static_cast<plat::LPARAM>(0x11) << 16 | 1;
    InputHandleMessage(plat::WM_KEYDOWN, 0, w);
    int framesInside = 0;
    for (int i = 0; i < 600 && (car->Flags & HLOF_ACTIVE) != 0; ++i) {
        Frames(1);
        if (car->IsOutsideLevel() == 0) ++framesInside;
    }
    InputHandleMessage(plat::WM_KEYUP, 0, w);
    FVEC3 at;
    car->GetPosition(&at);
    EXPECT_GT(framesInside, 25) << "it drove inside the level first";
    EXPECT_EQ(car->Flags & HLOF_ACTIVE, 0u) << "switched off at " << at.x << " " << at.y << " " << at.z;
    EXPECT_EQ(car->IsOutsideLevel(), 1);
    EXPECT_GT(at.z, 9900.0f) << "beyond the north edge";
}

// The car, driven by the local player's FORWARD key into the side of the lorry standing on the
// field, rams it: each takes its share of the impact as ram damage, and the monitor's vehicle
// slice takes exactly that from its life (once: the ram is cleared when applied).
TEST_F(DemoVehiclesTest, ACarRammingTheLorryAndTheLorryEachLoseTheirShareOfTheImpact) {
    CHLOVehicle* car = Vehicle("YardCar");
    CHLOVehicle* truck = Vehicle("YardTruck");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(truck, nullptr);
    car->GetDriver()->Activate(1);
    // Facing east, 600 short of the lorry's middle.
    ASSERT_TRUE(car->SetPlacement(FVEC3{3600.0f, 20.0f, 8000.0f}, FVEC3{0.0f, 90.0f, 0.0f}, 0, 1));
    Frames(25);
    const float carLife = car->Life;
    const float truckLife = truck->Life;
    g_localPlayers[0].controlledUnit = car->GetDriver();
    const plat::LPARAM w = static_cast<plat::LPARAM>(0x11) << 16 | 1;
    InputHandleMessage(plat::WM_KEYDOWN, 0, w);
    float carRam = 0.0f, truckRam = 0.0f;
    for (int i = 0; i < 200 && (carRam == 0.0f || truckRam == 0.0f); ++i) {
        Frames(1);
        if (carRam == 0.0f) carRam = car->RamDamage;
        if (truckRam == 0.0f) truckRam = truck->RamDamage;
    }
    InputHandleMessage(plat::WM_KEYUP, 0, w);
    g_localPlayers[0].controlledUnit = nullptr;
    ASSERT_GE(carRam, 1.0f) << "the car struck something";
    ASSERT_GE(truckRam, 1.0f) << "the lorry was struck";
    EXPECT_EQ(car->Life, carLife) << "nothing is taken before the slice comes round";
    Frames(60);
    EXPECT_FLOAT_EQ(car->Life, carLife - carRam);
    EXPECT_FLOAT_EQ(truck->Life, truckLife - truckRam);
    EXPECT_EQ(car->RamDamage, 0.0f);
    EXPECT_EQ(truck->RamDamage, 0.0f);
}

TEST_F(DemoVehiclesTest, TheTruckDrivesItsWaypointsAlongTheApronAndStopsOnIt) {
    // The world's truck, put on the vehicle apron's lane (top 45) facing north, follows A0..A2
    // (waypoints 17 to 19) along it: event 10 at each, 11 at the end, then it stops on the lane.
    CHLOVehicle* truck = Vehicle("YardTruck");
    ASSERT_NE(truck, nullptr);
    ASSERT_TRUE(truck->SetPlacement(FVEC3{470.0f, 75.0f, 50.0f}, FVEC3{}, 0, 0));
    Frames(25);
    truck->SetWaypoint(17);
    truck->StartMoveTo(g_pWaypointManager->GetPosition(17));
    truck->DestinationKind = 1;
    truck->VehicleAction = VA_FOLLOW_WAYPOINTS;
    Frames(300);
    std::vector<int32_t> reached;
    for (const auto& e : EventsOf(10))
        if (e.words.size() >= 2 && e.words[0] == truck->ID) reached.push_back(e.words[1]);
    EXPECT_EQ(reached, (std::vector<int32_t>{17, 18, 19}));
    bool ended = false;
    for (const auto& e : EventsOf(11)) ended = ended || (!e.words.empty() && e.words[0] == truck->ID);
    EXPECT_TRUE(ended);
    EXPECT_EQ(truck->VehicleAction, VA_HOLD_POSITION);
    FVEC3 at, later, turn;
    truck->GetPosition(&at);
    truck->GetRotation(&turn);
    Frames(50);
    truck->GetPosition(&later);
    // On its four wheels on the apron, as on the proving ground's flat field (its origin 10.9
    // below the surface), on the lane and short of the north edge, at rest.
    EXPECT_NEAR(at.y, 45.0f - 10.92f, 1.0f);
    EXPECT_NEAR(at.x, 470.0f, 30.0f);
    EXPECT_GT(at.z, 450.0f);
    EXPECT_LT(at.z, 700.0f);
    EXPECT_LT(std::fabs(std::remainder(turn.x, 360.0f)), 2.0f) << "level";
    EXPECT_LT(Vec3Length(Vec3Sub(later, at)), 0.5f) << "stopped";
}

TEST_F(DemoVehiclesTest, TheHelicopterFliesItsLastPatrolLegAndSetsDownOnItsPad) {
    // The world's helicopter, put over the patrol's H1 (waypoint 14) facing east, flies to H2
    // and comes down onto the pad HPad (waypoint 16) on the ground.
    CHLOVehicle* heli = Vehicle("YardHeli");
    ASSERT_NE(heli, nullptr);
    auto* object = static_cast<CHeliDynObject*>(heli->Dynamics);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(heli->SetPlacement(FVEC3{9000.0f, 800.0f, -1000.0f}, FVEC3{0.0f, 180.0f, 0.0f}, 0, 0));
    heli->SetWaypoint(15);
    heli->StartMoveTo(g_pWaypointManager->GetPosition(15));
    heli->DestinationKind = 1;
    heli->VehicleAction = VA_FOLLOW_WAYPOINTS;
    const FVEC3 pad = *g_pWaypointManager->GetPosition(16);
    int landingFrame = -1;
    for (int frame = 0; frame < 3000 && landingFrame < 0; frame += 10) {
        Frames(10);
        if (object->GetMode() != CHeliDynObject::kModeFlying) landingFrame = frame;
    }
    ASSERT_GE(landingFrame, 0) << "never set down";
    EXPECT_EQ(heli->VehicleAction, VA_HOLD_POSITION);
    bool ended = false;
    for (const auto& e : Events())
        if (e.code == 11 && !e.words.empty() && e.words[0] == heli->ID) ended = true;
    EXPECT_TRUE(ended) << "event 11 at the end of its run";
    Frames(150);
    // Three seconds later the rotor has wound down: the instance stands still on the pad.
    FVEC3 at, later;
    heli->GetPosition(&at);
    EXPECT_LT(Vec3Length(Vec3Sub(at, pad)), 20.0f) << at.x << " " << at.y << " " << at.z;
    Frames(50);
    heli->GetPosition(&later);
    EXPECT_EQ(Vec3Length(Vec3Sub(later, at)), 0.0f);
    // A new order takes it up again.
    heli->SetWaypoint(13);
    heli->StartMoveTo(g_pWaypointManager->GetPosition(13));
    heli->DestinationKind = 1;
    heli->VehicleAction = VA_FOLLOW_WAYPOINTS;
    Frames(50);
    EXPECT_EQ(object->GetMode(), CHeliDynObject::kModeFlying);
    heli->GetPosition(&later);
    EXPECT_GT(later.y, at.y + 50.0f);
}

TEST_F(DemoVehiclesTest, ABrakingRiderLightsTheBrakeLightAtItsConnectorAndTheSkidIsRationed) {
    // A motorbike whose model has a brake-light connector 100 behind and 60 above its origin, made
    // on the proving ground; the world's bike rider gets on and the local player rides it.
    const std::vector<animtest::NodeRow> rows = {
        {"DEMOBIKE", -1, 0, 0, 0, GEOM_MESH3, 0},
        {"CONNECTOR_BRAKELIGHT", 0, 0, 60, -100, GEOM_MESH, OBJF_CONNECTOR},
    };
    animtest::Skeleton model(rows);
    model.Root()->objectType = OTYPE_TRANSFORMANIM;
    HLODefLease def;
    _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, "DemoBike", "model name");
    _HLODEF::CopyName(def->ScriptName, sizeof def->ScriptName, "LitBike", "script name");
    def->ScriptNameHash = CalcHashNoCase("LitBike");
    _HLODEF::CopyName(def->StatName, sizeof def->StatName, "DemoBike", "stat name");
    def->StatType = 2;
    def->Position = FVEC3{4000.0f, 20.0f, 6000.0f};
    def->Flags = HLOF_ACTIVE;
    def->ID = -1;
    def->EnvObject = model.Root();
    def->InstanceKind = OTYPE_TRANSFORMANIM;
    def->InstanceFlags = 0x200000;
    // The vehicle records are read while a level loads: a vehicle made later reads them anew.
    CDynamicDataManager records;
    CDynamicDataManager* const saved = g_pDynamicDataManager;
    g_pDynamicDataManager = &records;
    auto* bike = dynamic_cast<CHLOVehicle*>(g_pHLOManager->CreateHLO(*def));
    g_pDynamicDataManager = saved;
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(bike->Dynamics, nullptr);
    CHLOVehicle* plain = Vehicle("YardBike");
    CHLOUnit* rider = plain->GetDriver();
    ASSERT_NE(rider, nullptr);
    plain->Crew[0] = nullptr;
    ASSERT_TRUE(bike->TakeSeat(rider, 0) != 0);
    rider->Activate(1);
    g_localPlayers[0].controlledUnit = rider;
    g_localPlayers[0].active = 0;  // the test holds the stick: no input from the devices
    g_localPlayers[0].forward = -0.6f;
    Frames(50);
    EXPECT_EQ(bike->BrakeLightsLit, 0u) << "riding on, no brake light";
    ASSERT_NE(bike->EngineEmitter, 0u);
    g_localPlayers[0].forward = 1.0f;
    Frames(5);
    EXPECT_LT(bike->Throttle, 0.0f);
    EXPECT_GE(bike->BrakeLightsLit, 4u) << "lit again each frame of braking";
    // The light: red, range 20, at the connector (turned with the bike), as the frame sent it to
    // the device (the frame gives its dynamic lights back once drawn).
    CLights* lights = g_pEnvironment->GetLights();
    ASSERT_NE(lights, nullptr);
    FVEC3 connector;
    bike->Instance->worldMatrix.TransformPoint(FVEC3{0.0f, 60.0f, -100.0f}, connector);
    bool found = false;
    for (int slot = 0; slot < lights->GetCapacity(); ++slot) {
        plat::Light l;
        if (g_pRenderDevice->GetGfxDevice()->GetLight(static_cast<uint32_t>(slot + lights->GetBaseIndex()), l) != plat::GFX_OK)
            continue;
        const FVEC3 at{l.position.x, l.position.y, l.position.z};
        if (l.diffuse.r > 0.99f && l.diffuse.g == 0.0f && l.range == 20.0f && Vec3Length(Vec3Sub(at, connector)) < 50.0f)
            found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(lights->GetDynamicList(1), nullptr) << "given back once the frame was drawn";

    // The world's bike has no connector: its rider braking lights nothing.
    bike->Crew[0] = nullptr;
    ASSERT_TRUE(plain->TakeSeat(rider, 0) != 0);
    Frames(5);
    EXPECT_LT(plain->Throttle, 0.0f);
    EXPECT_EQ(plain->BrakeLightsLit, 0u);

    // The rider's skid sets the bike's wheel-spin demand while it is ridden, for a second at most;
    // the allowance comes back after three seconds without.
    auto* object = static_cast<CBikeDynObject*>(plain->Dynamics);
    auto skidding = [&] { return (object->GetFlags() & CBikeDynObject::kFlagWheelie) != 0; };
    struct Step {
        int on;
        int frames;
        bool skids;
    } steps[] = {{1, 1, true}, {1, 45, true}, {1, 10, false}, {0, 100, false}, {1, 1, false},
                 {0, 160, false}, {1, 1, true}, {0, 1, false}};
    int k = 0;
    for (const Step& step : steps) {
        for (int f = 0; f < step.frames; ++f) {
            plain->UpdateBikeSkid(step.on);
            Frames(1);
        }
        plain->UpdateBikeSkid(step.on);
        EXPECT_EQ(skidding(), step.skids) << "step " << k;
        ++k;
    }
    g_localPlayers[0].controlledUnit = nullptr;
    object->SetRidden(0);
    plain->UpdateBikeSkid(1);
    EXPECT_FALSE(skidding()) << "not ridden";
}

TEST_F(DemoVehiclesTest, EveryVehicleMovingRestoresIntoAFreshLevelStartAndSavesTheSameBytes) {
    // Every vehicle of the world sets off: the ground kinds towards the proving ground's truck loop
    // (the train and trolley run locked along their heading), the helicopter and the plane
    // towards the patrol's first waypoint, the taxiing plane (which no order drives) under thrust.
    auto follow = [](CHLOVehicle* v, int32_t waypoint) {
        v->SetWaypoint(waypoint);
        v->StartMoveTo(g_pWaypointManager->GetPosition(waypoint));
        v->DestinationKind = 1;
        v->VehicleAction = VA_FOLLOW_WAYPOINTS;
    };
    std::vector<FVEC3> start;
    for (const char* name : kVehicles) {
        CHLOVehicle* v = Vehicle(name);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->Dynamics, nullptr) << name;
        follow(v, v->IsFlying() ? 13 : 9);
        v->SetThrottle(1.0f, 1);
        if (v->Propulsion == PROP_DRIVABLEPLANE) static_cast<CDrivablePlaneDynObject*>(v->Dynamics)->SetThrottle(1.0f);
        FVEC3 at;
        v->GetPosition(&at);
        start.push_back(at);
    }
    Frames(60);
    std::vector<FVEC3> at(std::size(kVehicles)), turn(std::size(kVehicles));
    for (size_t k = 0; k < std::size(kVehicles); ++k) {
        CHLOVehicle* v = Vehicle(kVehicles[k]);
        v->GetPosition(&at[k]);
        v->GetRotation(&turn[k]);
        EXPECT_GT(Vec3Length(Vec3Sub(at[k], start[k])), 5.0f) << kVehicles[k] << " moves";
    }
    const std::vector<uint8_t> first = Save();

    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    for (size_t k = 0; k < std::size(kVehicles); ++k) {
        CHLOVehicle* v = Vehicle(kVehicles[k]);
        ASSERT_NE(v, nullptr) << kVehicles[k];
        FVEC3 now, angles;
        v->GetPosition(&now);
        v->GetRotation(&angles);
        EXPECT_LT(Vec3Length(Vec3Sub(now, at[k])), 0.1f) << kVehicles[k] << " within 1 mm";
        for (float d : {angles.x - turn[k].x, angles.y - turn[k].y, angles.z - turn[k].z})
            EXPECT_LT(std::fabs(std::remainder(d, 360.0f)), 0.5f) << kVehicles[k];
    }
    EXPECT_EQ(CHLO::IdOf(Vehicle("YardCar")->GetDriver()), 32) << "the seat comes back by identifier";
    const std::vector<uint8_t> second = Save();
    EXPECT_EQ(Differences(first, second), "");
}

}  // namespace demovehiclestest
