// The vehicle unit made by the factory from the demo statistics and the built demo ".dyn" records
// in a small world with a physics world: construction (crew, weapons and mounts, magazines, the
// camera record, an inactive vehicle), the physics binding of each kind with its part models, the
// engine sound by gear and the throttle limits, the frame's speed samples and dormancy, and the
// driving controls (player sticks, convoy keeping, AI steering of tank, plane and helicopter,
// waypoint events and a blocked route).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoYardSupport.h"
#include "DynamicsLevelSupport.h"
#include "FileTestSupport.h"
#include "HLOTestSupport.h"
#include "StatsTestSupport.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/RuleSet.h"
#include "world/EmitterManager.h"
#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/MemBuffers.h"
#include "ai/ImpactEffects.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "world/EnvObject.h"
#include "shell/LevelStart.h"
#include "tests/support/TestUnit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/GamePause.h"
#include "world/WaypointManager.h"
#include "ai/nav/Detour.h"
#include "objects/HLOGrunt.h"
#include "ai/nav/QuadTree.h"
#include "tools/owenv/NavText.h"

namespace hlovehicletest {

// Creation flag that Vehicle() puts into InstanceFlags unless a test passes something else. With
// it a ground vehicle gets a physics object. With 0, DemoCar has none, while DemoHeli and
// DemoPlane still get theirs, as the binding table shows. Tests that set speed or rotation by hand
// pass 0 so that the physics does not move the vehicle.
constexpr uint32_t kPhysics = 0x200000;

// The models the vehicles and their parts are made of.
const char* const kModels[] = {
    "DemoCar", "DemoTruck", "DemoTrolley", "DemoBike", "DemoTank", "DemoHalfTrack", "DemoTrain", "DemoTaxiPlane",
    "DemoHeli", "DemoPlane", "Weapon", "AAGun", "AACannon", "WheelFL", "WheelFR", "WheelRL", "WheelRR", "DoorL", "DoorR",
    "TruckWheelFL", "TruckWheelFR", "TruckWheelRL", "TruckWheelRR", "TruckDoorL", "TruckDoorR", "RoadL1", "RoadL2",
    "RoadL3", "RoadR1", "RoadR2", "RoadR3", "TrackL", "TrackR", "TrolleyAxleFrontL", "TrolleyAxleFrontR",
    "TrolleyAxleRearL", "TrolleyAxleRearR", "AxleFrontL", "AxleFrontR", "AxleRearL", "AxleRearR",
    "RunningGearFront", "RunningGearRear", "BikeFront", "BikeRear", "BikeFork"};

// Statistics the demo does not have: a vehicle with six guns of four rounds a magazine (100
// magazines on the first), and a helicopter and a plane with two guns each.
std::string ExtraStats()
{
    // Four tables are extended here and joined into one text, which SetUp hands to WriteFolder
    // before loading the tables a second time. Quad4 holds four rounds a magazine, so that the
    // magazine count of SixGun's first gun can push its rounds over the limit the first test
    // checks.
    std::string text = statstest::DemoTableWith("Weaps.txt", "record\n  name Quad4\n  weaponClass MACHINE GUN\n"
                                                         "  interfaceImage IMAGE_INV_MG42\n  fireInterval 0.08\n"
                                                         "  roundsPerMagazine 4\n  damage 30\n  fireMode4 1\n"
                                                         "  muzzleFlashModel MuzzleFlash\n  ejectModel Casing\n"
                                                         "  fireOnMove NO\n  attackRange 80\n");
    // Each vehicle isolates one case. SixGun has more guns than can be controlled and more than
    // its four seats serve. OneGunLorry has two slots but gets one weapon below. Bus8 has seats
    // and no weapons. ArcGun has four weapons, so that both sets of turret limits are used.
    text += statstest::DemoTableWith("Vehicle.txt",
                                     "record\n  name SixGun\n  modelName DemoCar\n  baseStat CarBase\n  weaponSlots 6\n"
                                     "record\n  name GunHeli\n  modelName DemoHeli\n  baseStat HeliBase\n  weaponSlots 2\n"
                                     "record\n  name GunPlane\n  modelName DemoPlane\n  baseStat PlaneBase\n  weaponSlots 2\n"
                                     "record\n  name OneGunLorry\n  modelName DemoTruck\n  baseStat TruckBase\n  weaponSlots 2\n"
                                     "record\n  name Bus8\n  modelName DemoTruck\n  baseStat Bus8Base\n"
                                     "record\n  name ArcGun\n  modelName DemoTank\n  baseStat ArcBase\n  weaponSlots 4\n");
    // ArcBase gives its two limit sets different values, so a test can tell which one a weapon
    // used. The first, arc 90 with pitch 10 and -5, holds yaw to 45 either way. The second has the
    // full arc of 360 and pitch 20 either way.
    text += statstest::DemoTableWith("VStat.txt", "record\n  name Bus8Base\n  propulsion PropTruck\n  crewSize 8\n"
                                                  "record\n  name ArcBase\n  propulsion PropTracks\n  crewSize 5\n"
                                                  "  yawArc0 90\n  pitchLimits0[0] 10\n  pitchLimits0[1] -5\n"
                                                  "  yawArc1 360\n  pitchLimits1[0] 20\n  pitchLimits1[1] -20\n");
    // One record makes one weapon, so a gun is repeated by repeating its record. The count of 100
    // on the first of the six is in magazines: 100 times 4 rounds would be 400.
    std::string guns;
    for (int i = 0; i < 6; ++i)
        guns += "record\n  unit SixGun\n  item Quad4\n  type WEAPON\n  count " + std::string(i == 0 ? "100" : "1") + "\n";
    // The repetitions matter: two guns for the helicopter and for the plane, four for ArcGun, but
    // a single one for OneGunLorry. Its second slot therefore stays empty, which the seat layout
    // test relies on.
    for (const char* unit : {"GunHeli", "GunHeli", "GunPlane", "GunPlane", "OneGunLorry", "ArcGun", "ArcGun", "ArcGun",
                             "ArcGun"})
        guns += std::string("record\n  unit ") + unit + "\n  item MachineGun\n  type WEAPON\n  count 2\n";
    text += statstest::DemoTableWith("VehWpns.txt", guns);
    return text;
}

// The waypoint events a level hears: code, vehicle, waypoint.
std::vector<std::vector<int32_t>>& Told()
{
    // The log is static because the level's event callback is a plain function pointer and can
    // carry no test object with it. It therefore outlives a test, and each user clears it before
    // recording.
    static std::vector<std::vector<int32_t>> told;
    return told;
}

// Stands in for the level's event function. How many integers it reads from the block depends on
// the code: one for 8 and 11, two for 10 and 32, three for 30. Other codes are dropped, so a test
// that counts entries is not disturbed by them. The result is 1 in each case.
int Record(int code, int* block)
{
    if (code == 10) Told().push_back({code, block[0], block[1]});
    if (code == 11 || code == 8) Told().push_back({code, block[0]});
    if (code == 30) Told().push_back({code, block[0], block[1], block[2]});
    if (code == 32) Told().push_back({code, block[0], block[1]});
    return 1;
}

class VehicleTest : public hlotest::ObjectWorldTest {
protected:
    // The extra unit kind is set before the base SetUp, because that is where the factory
    // callbacks are registered. The base also loads the plain demo tables and makes the manager;
    // the steps after it replace the tables and add the physics world and the dynamic data, before
    // any test makes a vehicle.
    void SetUp() override {
        SetExtraHLOKinds(&CHLOTestUnit::RegisterAsSoldierKind);
        ObjectWorldTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string dyn = demoyard::DataFolder() + "/Dynamics";
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does. It
        // can therefore meet level_ and data_ while they are null, and resetting a null unique_ptr
        // does nothing.
        if (!std::filesystem::exists(dyn + "/DemoTruck.dyn")) GTEST_SKIP() << "the demo data is not built";
        // The destination is the bare file name, so the records land in the current directory.
        // Overwriting is allowed so that a file already there does not make copy_file throw.
        for (const auto& entry : std::filesystem::directory_iterator(dyn))
            std::filesystem::copy_file(entry.path(), entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        // The base SetUp has already loaded the tables without the extra records. They are freed
        // first, then the folder is written again with the additions, and loaded a second time.
        FreeStatTables();
        statstest::WriteFolder(root_, ExtraStats());
        ASSERT_EQ(loadGameDataTables(), 1);
        // A box of half size 20 centred at y 20 stands on its origin, from y 0 to 40. The vehicles
        // and their parts share this shape, so tests that need a larger hull write the model again
        // before making the vehicle.
        for (const char* model : kModels) WriteBox(model, 20.0f, FVEC3{0, 20, 0});
        // The tracks and running gear are loaded as animated strips; they are in the world already.
        for (const char* strip : {"TrackL", "TrackR", "RunningGearFront", "RunningGearRear"})
            env_->FindOrLoadModel(-1, strip);
        // The physics world is made before the data manager, and both before any vehicle, since
        // creating one with physics looks up its dynamic record by name and binds a body to the
        // world.
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
        data_ = std::make_unique<CDynamicDataManager>();
        g_pDynamicDataManager = data_.get();
        savedSide_ = g_localSide;
        g_localSide = 0;
    }
    // Order matters here. The players let go of their units first, then the units are purged while
    // the dynamic data and the physics world they were bound to still exist, and only then are
    // those two released. The base TearDown purges again, which finds the manager already emptied.
    void TearDown() override {
        // The player table is global and survives the test. A controlledUnit left behind would
        // point at a purged unit, and a stick left pushed would drive a vehicle in the next test.
        for (CLocalPlayer& p : g_localPlayers) {
            p.controlledUnit = nullptr;
            p.turn = p.forward = p.aimYaw = p.aimPitch = 0.0f;
        }
        if (manager_ != nullptr) manager_->PurgeHLOs();
        g_pDynamicDataManager = nullptr;
        data_.reset();
        level_.reset();
        g_localSide = savedSide_;
        ObjectWorldTest::TearDown();
        SetExtraHLOKinds(nullptr);
    }

    // Makes a vehicle through the factory from its statistic's name. The result is null if no
    // object was made or if the object is not a vehicle, so a wrong statistic shows as a null
    // pointer in the tests that assert it.
    CHLOVehicle* Vehicle(const char* stat, const FVEC3& at = FVEC3{0, 1, 0}, uint32_t instanceFlags = kPhysics,
                         bool active = true, uint8_t side = 0) {
        HLODefLease def;
        const VehicleStat* vstat = FindVehicleStat(stat);
        // The model comes from the statistic, so SixGun is built on the DemoCar model. If no such
        // statistic exists, the name itself serves as the model name, and the creation record is
        // still filled completely.
        Fill(*def, vstat != nullptr ? vstat->modelName : stat, stat, stat, STAT_MACHINE, at);
        def->InstanceFlags = instanceFlags;
        def->Player = side;
        // Fill has already set HLOF_ACTIVE, so an inactive vehicle needs its flags cleared after
        // that call.
        if (!active) def->Flags = 0;
        // These two vectors are the camera offset and target of the record. Six zeros make the
        // vehicle take the base statistic's camera, which the construction test checks.
        def->VehicleVectors[0] = FVEC3{};
        def->VehicleVectors[1] = FVEC3{};
        return dynamic_cast<CHLOVehicle*>(manager_->CreateHLO(*def));
    }
    // Makes a crew member or soldier of the given side. Each one starts at the same place by the
    // origin, so a test that cares where a unit stands moves it afterwards with SetPosition.
    CHLOTestUnit* Driver(uint8_t side = 0) {
        HLODefLease def;
        Fill(*def, "Crate", "Driver", "Guard", STAT_HUMAN, FVEC3{0, 1, 0});
        def->Player = side;
        return dynamic_cast<CHLOTestUnit*>(manager_->CreateHLO(*def));
    }
    // A unit of side 1 at from, walking a straight route to to.
    CHLOTestUnit* Walker(const FVEC3& from, const FVEC3& to) {
        // The route is laid by hand, as this world has no markers to search. The unit is put in
        // place first, then given the route and the move, and last the action that a route
        // follower has.
        CHLOTestUnit* u = Driver(1);
        if (u == nullptr) return nullptr;
        u->SetPosition(&from, 1);
        u->MoveInfo.SetDirectRoute(to);
        u->StartMoveTo(&to);
        u->Action = FOLLOW_ROUTE;
        return u;
    }
    // A vehicle with a driver that the local player controls.
    CHLOVehicle* PlayerVehicle(const char* stat) {
        // The player controls the driver and not the vehicle: the vehicle finds its input through
        // the unit in seat 0. A null result covers a vehicle, a driver or a seat that could not be
        // had, so callers need one check.
        CHLOVehicle* v = Vehicle(stat);
        CHLOTestUnit* driver = Driver();
        if (v == nullptr || driver == nullptr || v->TakeSeat(driver, 0) == 0) return nullptr;
        g_localPlayers[0].controlledUnit = driver;
        return v;
    }
    // One frame is 20 ms, so 50 frames make a second. The clock moves first, so that the objects'
    // update and the physics step that follows it both see the new time.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            level_->Clock().AdvanceMs(20);
            manager_->Update();
            level_->Manager().Step();
        }
    }

    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    std::unique_ptr<CDynamicDataManager> data_;
    uint8_t savedSide_ = 0;
};

// ---- Construction ----

TEST_F(VehicleTest, CrewWeaponsMagazinesAndTheCameraComeFromTheStatistics) {
    // The catcher has to exist before the vehicles are made, because the reports it counts are
    // raised during their construction.
    filetest::ReportCatcher reports;
    CHLOVehicle* heli = Vehicle("DemoHeli");
    ASSERT_NE(heli, nullptr);
    EXPECT_EQ(heli->Crew, nullptr) << "a flying kind with crew places gets no crew array";
    EXPECT_EQ(heli->GetCrewSize(), 0);
    EXPECT_EQ(reports.Count("CHLOVehicle():Cannot have crew for flying vehicle DemoHeli"), 1u);

    CHLOVehicle* six = Vehicle("SixGun");
    ASSERT_NE(six, nullptr);
    ASSERT_EQ(six->GetWeaponCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_NE(six->GetWeapon(i), nullptr) << "weapon " << i;
    EXPECT_EQ(six->GetWeaponIndex(six->GetWeapon(5)), 5);
    // Ten entries in use for six guns: each controlled gun takes two, one for yaw and one for
    // pitch, and control stops at five guns, so 5 times 2 gives 10. The sixth weapon is still made
    // and keeps its index 5.
    for (int entry = 0; entry < 10; ++entry) EXPECT_EQ(six->TurretNodes.entries[entry].active, 1) << entry;
    EXPECT_EQ(reports.Count("Maximum of 5 weapons can be controlled for vehicle SixGun"), 1u);
    EXPECT_EQ(AsWeapon(six->GetWeapon(0))->quantity, 254u) << "100 magazines of 4 rounds are held to 254";
    EXPECT_EQ(AsWeapon(six->GetWeapon(1))->quantity, 4u);
    ASSERT_NE(six->Crew, nullptr);
    EXPECT_EQ(six->GetCrewSize(), 4);
    EXPECT_NE(six->UnitStateFlags & UNITF_VEHICLEBOARDABLE, 0u);

    // All six camera floats zero: the base statistic's.
    const BaseVehicleStat* base = six->GetBaseStat();
    EXPECT_EQ(six->CameraOffset.z, base->cameraOffset[2]);
    EXPECT_EQ(six->CameraTarget.y, base->cameraTarget[1]);
    // Guards the two comparisons above it: were the base offset zero as well, a camera that was
    // never filled in would pass them.
    EXPECT_NE(base->cameraOffset[2], 0.0f);
}

// The vehicle is made without HLOF_ACTIVE. Its physics object exists all the same but is disabled,
// and its wheels hang on nothing. Activate(1) must undo both, enabling the object and attaching
// the wheels to the vehicle's instance.
TEST_F(VehicleTest, AnInactiveVehicleHasItsPhysicsSwitchedOffAndItsPartsDetached) {
    CHLOVehicle* car = Vehicle("DemoCar", FVEC3{0, 1, 0}, kPhysics, false);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->Dynamics, nullptr);
    EXPECT_NE(car->Dynamics->GetFlags() & CDynObject::kFlagDisabled, 0u);
    EXPECT_EQ(car->WheelParts[0]->parent, nullptr);
    car->Activate(1);
    EXPECT_NE(car->Dynamics->GetFlags() & CDynObject::kFlagEnabled, 0u);
    EXPECT_EQ(car->WheelParts[0]->parent, car->Instance);
}

// ---- Binding ----

struct BindingCase {
    // One row of the binding table. The flags go into the creation record, so the same statistic
    // can be tried with and without physics; the three counts are those the vehicle holds after it
    // is made.
    const char* stat;
    uint32_t flags;
    const char* physics;  // the physics object's kind, "" for none
    int wheels;
    int bodyParts;
    int tracks;
};

class VehicleBindingTest : public VehicleTest, public ::testing::WithParamInterface<BindingCase> {};

// The kind is found by trying casts in turn, the first match winning, and is compared as text so
// that a failure prints what was made. An unknown physics class gives "other", which matches no
// row.
TEST_P(VehicleBindingTest, EachKindGetsItsPhysicsObjectAndPartModels) {
    const BindingCase& c = GetParam();
    CHLOVehicle* v = Vehicle(c.stat, FVEC3{0, 1, 0}, c.flags);
    ASSERT_NE(v, nullptr);
    const std::string kind = v->Dynamics == nullptr                                             ? ""
                             : dynamic_cast<CWheeledDynObject*>(v->Dynamics) != nullptr        ? "car"
                             : dynamic_cast<CTrainDynObject*>(v->Dynamics) != nullptr          ? "train"
                             : dynamic_cast<CTankDynObject*>(v->Dynamics) != nullptr           ? "tank"
                             : dynamic_cast<CHeliDynObject*>(v->Dynamics) != nullptr           ? "heli"
                             : dynamic_cast<CPlaneDynObject*>(v->Dynamics) != nullptr          ? "plane"
                                                                                               : "other";
    EXPECT_EQ(kind, c.physics);
    // The flag must agree with the pointer: a vehicle without a physics object reports 0, and one
    // with any kind of object reports 1.
    EXPECT_EQ(v->DynamicsActive, kind.empty() ? 0 : 1);
    EXPECT_EQ(v->WheelCount, c.wheels);
    for (int i = 0; i < c.wheels; ++i) EXPECT_NE(v->WheelParts[i], nullptr) << "wheel " << i;
    EXPECT_EQ(v->BodyPartCount, c.bodyParts);
    EXPECT_EQ(v->TrackPartCount, c.tracks);
}

// DemoCar appears twice to show that its wheels and doors are made without physics too. The last
// two rows carry no physics flag and still expect an object, so flying kinds do not depend on it.
INSTANTIATE_TEST_SUITE_P(Kinds, VehicleBindingTest,
                         ::testing::Values(BindingCase{"DemoCar", kPhysics, "car", 4, 2, 0},
                                           BindingCase{"DemoTruck", kPhysics, "car", 4, 2, 0},
                                           BindingCase{"DemoCar", 0, "", 4, 2, 0},
                                           BindingCase{"DemoTrain", kPhysics, "train", 4, 0, 0},
                                           BindingCase{"DemoTrolley", kPhysics, "train", 4, 0, 0},
                                           BindingCase{"DemoTank", kPhysics, "tank", 6, 0, 2},
                                           BindingCase{"DemoHeli", 0, "heli", 0, 0, 0},
                                           BindingCase{"DemoPlane", 0, "plane", 0, 0, 0}));

TEST_F(VehicleTest, TheTrolleyIsLockedAndTheCarsWheelsStandAtItsRecordsHeight) {
    CHLOVehicle* trolley = Vehicle("DemoTrolley");
    ASSERT_NE(trolley, nullptr);
    ASSERT_NE(trolley->Dynamics, nullptr);
    // DemoTrolley and DemoTrain give the same physics class, so this flag is what tells them
    // apart. The train is placed 1500 away so that the two boxes do not meet.
    EXPECT_NE(trolley->Dynamics->GetFlags() & CTrainDynObject::kFlagLocked, 0u) << "a trolley is locked";
    CHLOVehicle* train = Vehicle("DemoTrain", FVEC3{1500, 1, 0});
    EXPECT_EQ(train->Dynamics->GetFlags() & CTrainDynObject::kFlagLocked, 0u);

    // The car's wheels differ in height in no record; its cell 3 (40) is every wheel's.
    CHLOVehicle* car = Vehicle("DemoCar", FVEC3{0, 1, 1500});
    CDynDataRecord* record = data_->GetWheeledVehicleData("DemoCar");
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < car->WheelCount; ++i) {
        // Wheel blocks start at cell 31 and are kDynWheelCells long. Cell 4 of a block is the
        // sideways offset, so wheel 0 reads cell 35, and its sign is turned when it is copied into
        // the vehicle. The height comes from the shared cell 3 instead.
        EXPECT_EQ(car->WheelOffsets[i].y, record->F(3)) << "wheel " << i;
        EXPECT_EQ(car->WheelOffsets[i].x, -record->F(31 + kDynWheelCells * i + 4)) << "x is negated";
    }
}

// Guns take their entries first, two each, and the flying kind then claims its own. GunHeli has
// two guns, so entries 0 to 3 are theirs, 4 and 5 are the helicopter's and 6 to 9 stay free. A
// plane claims one entry, which leaves 5 to 9 free on GunPlane.
TEST_F(VehicleTest, FlyingKindsClaimTheNodeEntriesAfterThoseInUse) {
    struct Case {
        const char* stat;
        int first;
        int claimed;
    } cases[] = {{"DemoHeli", 0, 2}, {"GunHeli", 4, 2}, {"DemoPlane", 0, 1}, {"GunPlane", 4, 1}};
    float x = 0.0f;
    for (const Case& c : cases) {
        // The sum inside the braces moves x on by 800 for each case, giving 800, 1600, 2400 and
        // 3200, so the vehicles do not stand in one another.
        CHLOVehicle* v = Vehicle(c.stat, FVEC3{x += 800.0f, 500, 0});
        ASSERT_NE(v, nullptr) << c.stat;
        for (int e = 0; e < 10; ++e) {
            const bool inUse = e < c.first || (e >= c.first && e < c.first + c.claimed);
            EXPECT_EQ(v->TurretNodes.entries[e].active, inUse ? 1 : 0) << c.stat << " entry " << e;
        }
    }
}

// The two cases end differently on purpose. A track without a name is left out and the next moves
// up, so TrackR becomes part 0 of one. A wheel whose model cannot be found keeps its place as a
// null, so the other wheels keep their indices.
TEST_F(VehicleTest, OnlyTheSecondTrackNamedGivesOneTrackPartAndAMissingModelIsSkipped) {
    CDynDataRecord* tank = data_->GetTrackedVehicleData("DemoTank");
    ASSERT_NE(tank, nullptr);
    char* none = new char[1]{'\0'};
    // The records are changed before the vehicles are made, since the binding reads the names at
    // construction. Cell 16 names the first track, and an empty name means there is none.
    tank->SetS(16, none);
    CDynDataRecord* car = data_->GetWheeledVehicleData("DemoCar");
    ASSERT_NE(car, nullptr);
    const char missing[] = "NoSuchWheel";
    char* name = new char[sizeof missing];
    std::memcpy(name, missing, sizeof missing);
    // Cell 11 of a wheel block is its model name, so 31 + 11 is the name of wheel 0. The array is
    // made with new and handed to the record; the test does not free it.
    car->SetS(31 + 11, name);

    filetest::ReportCatcher reports;
    CHLOVehicle* t = Vehicle("DemoTank");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->TrackPartCount, 1);
    EXPECT_EQ(t->TrackParts[0]->object, env_->FindEnvObject("TrackR"));
    CHLOVehicle* c = Vehicle("DemoCar", FVEC3{1500, 1, 0});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->WheelParts[0], nullptr);
    EXPECT_NE(c->WheelParts[1], nullptr) << "the binding goes on";
    EXPECT_NE(c->Dynamics, nullptr);
    EXPECT_TRUE(reports.Contains("NoSuchWheel.pi2"));
}

// ---- Engine sound and throttle ----

TEST(VehicleEngineSoundTest, GearFractionPitchAndSkidFollowTheKindsTables) {
    // The skid pitch is above 0 in the rows where throttle and speed have opposite signs: wheels
    // at 1000 with throttle -1 give 1.43. Reversing at -245 with throttle -1 gives 0, because both
    // point the same way, and is read as gear 0.
    struct Case {
        int32_t kind;
        float v;
        float throttle;
        int gear;
        float fraction;
        float pitch;
        float skid;
    } cases[] = {
        {PROP_WHEELS, 850.0f, 1.0f, 2, 0.5f, 1.0f, 0.0f},
        {PROP_WHEELS, 1000.0f, -1.0f, 2, 1.0f, 1.25f, 1.43f},
        {PROP_TRUCK, 1300.0f, 1.0f, 3, 1.0f, 1.1667f, 0.0f},
        {PROP_WHEELS, -245.0f, -1.0f, 0, 0.5f, 1.1667f, 0.0f},
        {PROP_BIKE, 1000.0f, -1.0f, 1, 0.8f, 1.2333f, 1.494f},
    };
    for (const Case& c : cases) {
        const EngineSoundReading r = ReadEngineSound(c.kind, c.v, c.throttle);
        EXPECT_EQ(r.gear, c.gear) << c.kind << " at " << c.v;
        EXPECT_NEAR(r.fraction, c.fraction, 1e-3) << c.kind << " at " << c.v;
        EXPECT_NEAR(r.pitch, c.pitch, 1e-3) << c.kind << " at " << c.v;
        // The wider tolerance is for the skid pitch, whose expected values are written with fewer
        // digits than a computed one would have.
        EXPECT_NEAR(r.skidPitch, c.skid, 1e-2) << c.kind << " at " << c.v;
    }
}

TEST(VehicleEngineSoundTest, TheEngineLevelScalesTheThrottleLimitButLevelFourDoesNot) {
    // Indexed by engine damage level. Level 3 stops the engine, yet level 4 returns the full
    // limit, so the table does not fall steadily and must not be replaced by a formula that does.
    const float expected[] = {1.0f, 0.75f, 0.5f, 0.0f, 1.0f};
    for (int level = 0; level <= 4; ++level) {
        EXPECT_EQ(ScaleByEngineDamage(PROP_WHEELS, level, 1.0f), expected[level]) << "level " << level;
        EXPECT_EQ(ScaleByEngineDamage(PROP_BIKE, level, 1.0f), 1.0f) << "a bike is never scaled";
    }
}

// The limit is scaled before it is stored: engine level 2 halves the asked 1.0, so MaxThrottle
// becomes 0.5. The throttle of 1.0 set earlier is then pulled down to it in the same call, with no
// further SetThrottle needed.
TEST_F(VehicleTest, SetMaxThrottleLowersTheThrottleAndAPauseGivesAZeroSample) {
    CHLOVehicle* car = PlayerVehicle("DemoCar");
    ASSERT_NE(car, nullptr);
    car->SetThrottle(1.0f, 0);
    car->DamageLevels[0] = 2;
    car->SetMaxThrottle(1.0f);
    EXPECT_EQ(car->MaxThrottle, 0.5f);
    EXPECT_EQ(car->Throttle, 0.5f);
    // NaN compares false with everything, so a plain range check could let it through. The earlier
    // value has to stay, since a NaN throttle would spread into the speeds computed from it.
    car->SetThrottle(std::nanf(""), 0);
    EXPECT_EQ(car->Throttle, 0.5f) << "a throttle that is not finite is ignored";

    // Moving 10 units a 20 ms frame is 500 a second; the first sample after a pause is 0.
    FVEC3 at;
    car->Instance->GetPosition(at);
    // The first sample only records where the vehicle is. The second, taken while the game is
    // paused, moves it 10 units and must still leave the average at 0, so a pause cannot show up
    // as a burst of speed.
    car->SampleSpeed(at);
    setGamePaused(1, 1);
    FVEC3 forward;
    car->Instance->worldMatrix.TransformNormal(FVEC3{0, 0, 1}, forward);
    car->SampleSpeed(Vec3Add(at, Vec3Scale(forward, 10.0f)));
    EXPECT_EQ(car->AverageSpeed, 0.0f);
    setGamePaused(0, 1);
}

TEST_F(VehicleTest, ADormantVehicleOfTheOtherSideSkipsItsFrame) {
    // Without physics both stand still.
    CHLOVehicle* far = Vehicle("DemoCar", FVEC3{-1000, 1, 0}, 0, true, 1);
    CHLOVehicle* near = Vehicle("DemoCar", FVEC3{1000, 1, 0}, 0, true, 0);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(near, nullptr);
    Frames(60);
    EXPECT_GT(far->SkippedFrames, 0) << "never seen, at rest, of the other side";
    EXPECT_EQ(near->SkippedFrames, 0);
}

// A crew friendly to the local player's side keeps the other side's vehicle awake; a hostile one,
// like no crew at all, lets it doze. Only the lowest occupied seat's member is asked.
TEST_F(VehicleTest, AVehicleCrewedByTheLocalSidesFriendsNeverDozes) {
    // The relation table is global, so the two entries the test changes are kept and put back at
    // the end. The other relations are used as they stand.
    const int32_t saved[2] = {g_sideRelation[0][2], g_sideRelation[0][3]};
    g_sideRelation[0][2] = 0;  // side 2 is friendly to the local side 0
    g_sideRelation[0][3] = 1;  // side 3 is hostile
    struct Case {
        const char* crew;
        int lowSide;   // the member in seat 1 (-1: none)
        int highSide;  // the member in seat 3 (-1: none)
        bool dozes;
    };
    // The last two rows carry the rule: both have a friend and a hostile aboard, and the outcome
    // follows whoever sits in seat 1. Seat 0 stays empty throughout, so the member asked is the
    // lowest one present and not the driver.
    const Case cases[] = {
        {"none", -1, -1, true},
        {"the local side's own", 0, -1, false},
        {"a friendly side", 2, -1, false},
        {"a hostile side", 3, -1, true},
        {"hostile below a friend", 3, 2, true},
        {"friendly below a hostile", 2, 3, false},
    };
    for (const Case& c : cases) {
        CHLOVehicle* bus = Vehicle("DemoCar", FVEC3{-1000, 1, 0}, 0, true, 1);
        ASSERT_NE(bus, nullptr) << c.crew;
        if (c.lowSide >= 0) ASSERT_EQ(bus->TakeSeat(Driver(static_cast<uint8_t>(c.lowSide)), 1), 1) << c.crew;
        if (c.highSide >= 0) ASSERT_EQ(bus->TakeSeat(Driver(static_cast<uint8_t>(c.highSide)), 3), 1) << c.crew;
        Frames(60);
        EXPECT_EQ(bus->SkippedFrames > 0, c.dozes) << c.crew;
        // Each case makes a new car at the same spot, so the one just tested is switched off
        // before the next is created.
        bus->Activate(0);
    }
    g_sideRelation[0][2] = saved[0];
    g_sideRelation[0][3] = saved[1];
}

// ---- Driving ----

TEST_F(VehicleTest, ReleasingTheStickLowersTheThrottleByTheKindsRate) {
    // The seconds are the time from full throttle to none. DemoCar needs 2.5 s, which is 0.4 a
    // second or 0.008 a frame; the trolley needs 0.5 s, which is 2 a second or 0.04 a frame.
    struct Case {
        const char* stat;
        float seconds;
    } cases[] = {{"DemoCar", 2.5f}, {"DemoTrolley", 0.5f}};
    for (const Case& c : cases) {
        CHLOVehicle* v = PlayerVehicle(c.stat);
        ASSERT_NE(v, nullptr) << c.stat;
        // Pushing the stick forward is -1 and gives throttle +1. The sign is turned between stick
        // and throttle, which is also why +0.5 further down gives -0.5.
        g_localPlayers[0].forward = -1.0f;
        Frames(2);
        EXPECT_EQ(v->Throttle, 1.0f) << c.stat;
        g_localPlayers[0].forward = 0.0f;
        // Adding 0.5 rounds to the nearest whole frame before the cast cuts the fraction: 2.5 s
        // gives 125 frames and 0.5 s gives 25. The test stops one frame short to see the throttle
        // still above 0, then takes the last frame.
        const int frames = static_cast<int>(c.seconds * 50.0f + 0.5f);
        Frames(frames - 1);
        EXPECT_GT(v->Throttle, 0.0f) << c.stat;
        Frames(1);
        EXPECT_NEAR(v->Throttle, 0.0f, 1e-4) << c.stat;
        g_localPlayers[0].forward = 0.5f;
        Frames(1);
        EXPECT_EQ(v->Throttle, -0.5f) << c.stat << ": reversing is at once";
        g_localPlayers[0].forward = 0.0f;
        // The next case makes its own driver and vehicle, so the player lets go of this one and
        // the vehicle is switched off where it stands.
        g_localPlayers[0].controlledUnit = nullptr;
        v->Activate(0);
    }
}

// The rows fit first = -y + x and second = -y - x, each held to the range -1 to 1. For x 0.5 and y
// -1 the sums are 1.5 and 0.5, so the first track is held at 1 and the tank turns while driving
// on.
TEST(VehicleTankStickTest, TheSticksMixIntoTheTwoTracks) {
    struct Case {
        float x, y;
        float first, second;
    } cases[] = {{0, 0, 0, 0}, {0, -1, 1, 1}, {1, 0, 1, -1}, {-1, 0, -1, 1}, {0.5f, -1, 1, 0.5f}};
    for (const Case& c : cases) {
        // The outputs start at 9, a value no mix can give, so a track that is expected to be 0
        // must really have been written.
        float first = 9.0f, second = 9.0f;
        CHLOVehicle::TankStickMix(c.x, c.y, 0, &first, &second);
        EXPECT_EQ(first, c.first) << c.x << "," << c.y;
        EXPECT_EQ(second, c.second) << c.x << "," << c.y;
    }
    float first = 9.0f, second = 9.0f;
    CHLOVehicle::TankStickMix(0, -1, 3, &first, &second);
    EXPECT_EQ(first, 0.0f) << "a destroyed engine (level 3) drives neither track";
    EXPECT_EQ(second, 0.0f);
}

// Both halves push the stick fully forward and expect no throttle. The first car has nobody in
// seat 0, so the player's input has no way to it; the second has the player's driver but its
// engine is switched off.
TEST_F(VehicleTest, AVehicleWithoutADriverUnderLocalControlTakesNoInput) {
    CHLOVehicle* car = Vehicle("DemoCar");
    ASSERT_NE(car, nullptr);
    g_localPlayers[0].forward = -1.0f;
    car->UpdatePlayerDriving();
    EXPECT_EQ(car->Throttle, 0.0f);
    EXPECT_EQ(static_cast<CWheeledDynObject*>(car->Dynamics)->drive, 0.0f);
    // A driver the player controls, but the engine off: drive demand 0.
    CHLOVehicle* other = PlayerVehicle("DemoCar");
    other->SetEngineEnabled(0);
    g_localPlayers[0].forward = -1.0f;
    other->UpdatePlayerDriving();
    EXPECT_EQ(other->Throttle, 0.0f);
}

// TankTurnMode keeps its value between calls, so the order of the angles is part of the test. Mode
// 1 drives and is left beyond 80 degrees; mode 0 turns on the spot and is left within 3. In
// between the last mode stays, which is why 60 degrees gives mode 0 and 45 degrees gives mode 1
// here.
TEST_F(VehicleTest, TheAITankTurnsOnTheSpotBeyondEightyDegreesAndDrivesWithinThree) {
    CHLOVehicle* tank = Vehicle("DemoTank");
    ASSERT_NE(tank, nullptr);
    tank->Throttle = 1.0f;
    FVEC3 at, facing;
    tank->Instance->GetPosition(at);
    tank->Instance->worldMatrix.TransformNormal(FVEC3{0, 0, 1}, facing);
    facing.y = 0.0f;
    facing = Vec3Normalize(facing);
    // Up crossed with the flattened facing gives the level direction at right angles to it. For a
    // tank facing +z it is +x, so positive angles in steerAt swing the target towards +x.
    const FVEC3 side = Vec3Cross(FVEC3{0, 1, 0}, facing);
    auto steerAt = [&](float degrees) {
        const float a = degrees * 3.14159265f / 180.0f;
        const FVEC3 to = Vec3Add(Vec3Scale(facing, std::cos(a) * 1000.0f), Vec3Scale(side, std::sin(a) * 1000.0f));
        tank->SteerTowards(at, Vec3Add(at, to));
        auto* object = static_cast<CTankDynObject*>(tank->Dynamics);
        // The object keeps its demands times its speed factor.
        const float factor = object->GetSpeedFactor();
        // Dividing by the speed factor gives back the demands as SteerTowards computed them, so
        // the checks need not know the factor of this tank's record.
        return std::make_pair(object->GetTrackDemand(0) / factor, object->GetTrackDemand(1) / factor);
    };
    // Starts in driving mode, so that the change to 0 at 85 degrees is seen to come from the
    // angle. On that first call the tank only stops, with a demand of 0; the turning demand comes
    // with the next call.
    tank->TankTurnMode = 1;
    auto d = steerAt(85.0f);
    EXPECT_EQ(tank->TankTurnMode, 0) << "beyond 80 degrees it stops to turn on the spot";
    EXPECT_EQ(d.first, 0.0f);
    d = steerAt(60.0f);
    EXPECT_EQ(tank->TankTurnMode, 0);
    // On the spot the demand is the sine of the angle, about 0.866 at 60 degrees, with opposite
    // signs on the two tracks.
    EXPECT_NEAR(std::fabs(d.first), std::sin(60.0f * 3.14159265f / 180.0f), 1e-4);
    EXPECT_EQ(d.first, -d.second) << "on the spot the tracks turn opposite ways";
    d = steerAt(2.0f);
    EXPECT_EQ(tank->TankTurnMode, 1) << "within 3 degrees it drives";
    d = steerAt(45.0f);
    EXPECT_EQ(tank->TankTurnMode, 1) << "45 degrees keeps driving";
    // 0.174533 is 10 degrees in radians and 0.818511 is one over 70 degrees in radians, so the
    // drive falls in a straight line from 1 at 10 degrees to 0 at 80. At 45 degrees, halfway, it
    // is 0.5. Averaging the two tracks cancels the steering and leaves this drive.
    const float t = 1.0f - (45.0f * 3.14159265f / 180.0f - 0.174533f) * 0.818511f;
    EXPECT_NEAR(0.5f * (d.first + d.second), t, 1e-4) << "slower between 10 and 80 degrees";
}

// The follower's throttle is the distance to the leader less 400, divided by the gap. With the
// cars 1400 apart and a gap of 2000 that is 1000 / 2000, or 0.5.
TEST_F(VehicleTest, AConvoyCarAtHalfItsGapTakesHalfThrottleAndDampingOne) {
    CHLOVehicle* lead = Vehicle("DemoCar", FVEC3{0, 1, 0});
    CHLOVehicle* car = Vehicle("DemoCar", FVEC3{0, 1, -1400});
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(car, nullptr);
    lead->VehicleAction = VA_FOLLOW_WAYPOINTS;
    car->SetConvoy(lead, nullptr, 2000.0f);
    FVEC3 a, b;
    lead->Instance->GetPosition(a);
    car->Instance->GetPosition(b);
    // The gap is worked out from the positions the cars really took, so the ratio is one half even
    // if creation moved them a little from where they were asked to stand.
    car->SetConvoy(lead, nullptr, 2.0f * (Vec3Length(Vec3Sub(a, b)) - 400.0f));
    car->UpdateConvoyDriving();
    EXPECT_NEAR(car->Throttle, 0.5f, 1e-4);
    EXPECT_NEAR(car->ConvoyDamping, 1.0f, 1e-4);
    // At or beyond the gap it speeds up by 0.1 a step.
    car->SetConvoy(lead, nullptr, 10.0f);
    // With a gap of 10 the car is far behind its place. One step takes the throttle from 0.3 to
    // the limit of 1, so the earlier value does not hold it back.
    car->Throttle = 0.3f;
    car->UpdateConvoyDriving();
    EXPECT_NEAR(car->Throttle, 1.0f, 1e-4) << "the throttle step (1.0) then the follow step, capped at 1";
}

TEST_F(VehicleTest, APlaneBelowItsDestinationClimbsAndAHelicopterNearTheGroundLands) {
    CHLOVehicle* plane = Vehicle("DemoPlane", FVEC3{0, 500, 0});
    ASSERT_NE(plane, nullptr);
    FVEC3 at;
    plane->Instance->GetPosition(at);
    plane->Throttle = 1.0f;
    // The target is 300 away on the level and 1000 above. The flight demands are turn, speed and
    // climb, in that order. Being within 500 makes the speed demand 0, while the height still asks
    // for the full climb of 1.
    plane->SteerTowards(at, FVEC3{at.x + 300.0f, at.y + 1000.0f, at.z});
    EXPECT_EQ(plane->LastFlightDemand[1], 0.0f) << "speed 0 within 500";
    EXPECT_EQ(plane->LastFlightDemand[2], 1.0f) << "full climb";

    // A helicopter whose destination is on the floor (top at y 0), within 20 of it.
    CHLOVehicle* heli = Vehicle("DemoHeli", FVEC3{-500, 800, 0});
    ASSERT_NE(heli, nullptr);
    heli->Instance->GetPosition(at);
    // The destination kind is set by hand, since the test steers the helicopter without giving it
    // an order. The limit of 1 keeps the throttle from scaling the demands checked below.
    heli->DestinationKind = 2;
    heli->MaxThrottle = 1.0f;
    heli->SteerTowards(at, FVEC3{at.x + 1000.0f, 10.0f, at.z});
    EXPECT_NEAR(heli->HeliGroundClearance, 10.0f, 0.5f);
    EXPECT_NEAR(heli->LastFlightDemand[1], 0.25f, 1e-3) << "half of the speed factor 0.5 at 1000";
    // Near the ground both demands are halved. From about y 800 to a target at y 10 the descent is
    // -790 * 0.001, or -0.79, and half of that is -0.395.
    EXPECT_NEAR(heli->LastFlightDemand[2], (10.0f - at.y) * 0.001f * 0.5f, 1e-3) << "half of the descent";
    // The same height but only 150 away on the level, inside the 200 at which the helicopter stops
    // turning and moving forward and has only its height left to change.
    heli->SteerTowards(at, FVEC3{at.x + 150.0f, 10.0f, at.z});
    EXPECT_EQ(heli->LastFlightDemand[0], 0.0f) << "no turning inside 200";
    EXPECT_EQ(heli->LastFlightDemand[1], 0.0f);
}

TEST_F(VehicleTest, WaypointsSendEventTenAtEachAndElevenAtTheEnd) {
    CWaypointManager waypoints;
    const char* empty = "ENDWAYPTS";
    const char* cursor = empty;
    // The text holds nothing but the end mark, and the second argument points just past its nine
    // characters. The manager has thus read an empty list before the test adds its own two points.
    waypoints.Read(&cursor, empty + 9, 60, 0);
    CWaypointManager* saved = g_pWaypointManager;
    g_pWaypointManager = &waypoints;
    const int32_t w0 = waypoints.AddWaypoint(FVEC3{0, 0, 1000}, FVEC3{});
    const int32_t w1 = waypoints.AddWaypoint(FVEC3{0, 0, 2000}, FVEC3{});
    // The link -1 ends the chain. The first waypoint leads to the second and the second leads
    // nowhere, so arriving there has to end the drive as well as report the waypoint.
    waypoints.SetLinks(w0, w1, -1, 0);
    waypoints.SetLinks(w1, -1, -1, 0);
    CHLOVehicle* car = Vehicle("DemoCar");
    ASSERT_NE(car, nullptr);
    // The state of a vehicle already under way is built by hand: its current waypoint, its move
    // and its action. FollowWaypoints is then called directly, with no frames between, so nothing
    // else moves the car.
    car->SetWaypoint(w0);
    car->StartMoveTo(waypoints.GetPosition(w0));
    car->DestinationKind = 1;
    car->VehicleAction = VA_FOLLOW_WAYPOINTS;
    Told().clear();
    LevelFuncs level{};
    level.LevelOnEvent = &Record;
    LevelFuncs* savedLevel = g_pLevelTable;
    g_pLevelTable = &level;
    // Arriving within 200 of each waypoint in turn.
    for (const FVEC3& p : {FVEC3{0, 0, 850}, FVEC3{0, 0, 1900}}) {
        // The two positions are 150 short of the point at z 1000 and 100 short of the one at z
        // 2000, both within the arrival distance of 200. One call handles one arrival, and the
        // second also finds the end of the chain.
        car->SetPosition(&p, 1);
        car->FollowWaypoints();

    }
    // Both globals point at objects of this test, so they are put back before the first assertion
    // that could leave the function early.
    g_pLevelTable = savedLevel;
    g_pWaypointManager = saved;
    const auto& told = Told();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], (std::vector<int32_t>{10, car->ID, w0}));
    EXPECT_EQ(told[1], (std::vector<int32_t>{10, car->ID, w1}));
    EXPECT_EQ(told[2][0], 11);
    EXPECT_EQ(car->VehicleAction, VA_HOLD_POSITION);
}

// The truck is given the same route three times at rising speeds. FollowRoute compares the speed
// with the room left before the blocked ground and chooses to drive on, to slow with the steering
// locked, or to back up. The speeds must rise, since the throttle, the lock and the action carry
// over from call to call.
TEST_F(VehicleTest, ABlockedWayAheadSlowsTheTruckBrakesItAndBacksItUp) {
    CHLOVehicle* truck = Vehicle("DemoTruck");
    ASSERT_NE(truck, nullptr);
    ASSERT_TRUE(truck->TakeSeat(Driver(), 0) != 0);
    FVEC3 at, facing;
    truck->GetPosition(&at);
    truck->Instance->worldMatrix.TransformNormal(FVEC3{0, 0, 1}, facing);
    facing.y = 0.0f;
    facing = Vec3Normalize(facing);
    // A wall 900 ahead, across the way to a point beyond it.
    WriteBox("Wall", 100.0f, FVEC3{0, 100, 0});
    const FVEC3 one{1, 1, 1};
    // The wall is a box of half size 100, so with its centre 900 ahead the near face is 800 ahead.
    // That distance is used again for the tree and for the speeds below.
    const FVEC3 wallAt = Vec3Add(at, Vec3Scale(facing, 900.0f));
    env_->CreateInstance("Wall", env_->FindOrLoadModel(-1, "Wall"), &one, FVEC3{wallAt.x, 0, wallAt.z}, FVEC3{}, 0, 0);
    env_->ComputeWorldBox();
    // The navigation tree sees the wall: a root whose centre line lies on the wall's near face
    // across the truck's way (the truck faces along an axis), the far half blocked.
    const bool alongX = std::fabs(facing.x) > std::fabs(facing.z);
    // The truck's way is taken as one of the two axes, and the sign tells which direction along
    // it. The tree below can then be split by a straight line across the way, as its cells cannot
    // be turned.
    const float sign = (alongX ? facing.x : facing.z) > 0.0f ? 1.0f : -1.0f;
    const FVEC3 face = Vec3Add(at, Vec3Scale(facing, 800.0f));
    navtext::TreeFile treeFile;
    treeFile.nodes.push_back({0, 0, 20, face.x, face.z, 1600.0f});
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the x half and bit 1 the z half. Of these, the one along the truck's
        // way says whether the cell lies beyond the wall's face. The cells on the side the truck
        // is heading to are written with 0, blocked, and the others with 3, open.
        const int farSide = alongX ? ((k & 1) != 0 ? 1 : -1) : ((k & 2) != 0 ? 1 : -1);
        const float cx = face.x + ((k & 1) != 0 ? 800.0f : -800.0f), cz = face.z + ((k & 2) != 0 ? 800.0f : -800.0f);
        treeFile.nodes.push_back({farSide == static_cast<int>(sign) ? 0u : 3u, 0, 0, cx, cz, 800.0f});
    }
    const std::vector<uint8_t> treeBytes = navtext::WriteQtd(treeFile);
    std::unique_ptr<CQuadTree> tree = ParseQuadTree(treeBytes.data(), treeBytes.size(), nullptr);
    ASSERT_NE(tree, nullptr);
    g_pQuadTree = tree.get();
    // Clears the global tree pointer however the test is left, a failed assertion included. It is
    // declared after the tree, so it runs before the tree itself is freed.
    struct TreeOff {
        ~TreeOff() { g_pQuadTree = nullptr; }
    } treeOff;
    const FVEC3 beyond = Vec3Add(at, Vec3Scale(facing, 1500.0f));
    const FVEC3 target{beyond.x, 0.0f, beyond.z};
    // No markers in this world: the order's route is laid by hand straight through the wall.
    truck->MoveInfo.SetDirectRoute(target);
    truck->StartMoveTo(&target);
    truck->VehicleAction = VA_FOLLOW_ROUTE;
    truck->DestinationKind = 2;
    truck->Throttle = 1.0f;

    // r = speed^2 / (top speed x distance): slow and far, nothing changes; nearer 1, slowed to
    // 1 - r with the steering held straight; above 1, backing up at full reverse.
    const float top = truck->GetMaxSpeed();
    ASSERT_GT(top, 0.0f);
    const float distance = 800.0f;  // to the wall's near face, within the search's 10 units
    // The rule in the comment is solved for the speed: r times top speed times distance, under a
    // root. At 0.2 the truck is too slow to care, so neither throttle nor steering changes.
    truck->AverageSpeed = std::sqrt(0.2f * top * distance);
    truck->FollowRoute(at);
    EXPECT_EQ(truck->Throttle, 1.0f);
    EXPECT_EQ(truck->SteeringLocked, 0);
    truck->AverageSpeed = std::sqrt(0.85f * top * distance);
    truck->FollowRoute(at);
    // 1 - 0.85 gives 0.15. The tolerance covers the search, which may miss the wall's face by up
    // to 10 of the 800 units and so shifts r by about 0.01.
    EXPECT_NEAR(truck->Throttle, 0.15f, 0.03f) << "slowed";
    EXPECT_EQ(truck->SteeringLocked, 1) << "braking straight";
    EXPECT_NE(truck->Action, BACKING_UP);
    truck->AverageSpeed = std::sqrt(2.0f * top * distance);
    truck->FollowRoute(at);
    EXPECT_EQ(truck->Action, BACKING_UP);
    EXPECT_EQ(truck->Throttle, -truck->MaxThrottle);
}

// ---- Crew and seats ----

// Level events recorded while the scope lives.
struct EventScope {
    // The log is cleared and the callback installed together, so the counts cover this scope
    // alone. The table is a member and must live as long as it is installed. A scope opened inside
    // another would empty the outer one's log.
    EventScope() {
        Told().clear();
        level.LevelOnEvent = &Record;
        saved = g_pLevelTable;
        g_pLevelTable = &level;
    }
    ~EventScope() { g_pLevelTable = saved; }
    // The code is the first number of each entry. The log itself can still be read through Told()
    // for the rest of an event.
    size_t Count(int code) const {
        size_t n = 0;
        for (const auto& e : Told()) n += e[0] == code ? 1 : 0;
        return n;
    }
    LevelFuncs level{};
    LevelFuncs* saved = nullptr;
};

// The layout is read in two ways that must agree: RoleOfSeat for an empty vehicle, and the seats
// CanEmbark offers as units board one by one. Roles are 0 driver, 1 gunner, 2 passenger and 3 not
// aboard; a seat number just past the last one also gives 3.
TEST_F(VehicleTest, TheSeatLayoutFollowsTheWeaponsMadeAndTheKind) {
    struct Case {
        const char* stat;
        std::vector<int32_t> roles;  // by seat
    };
    const Case cases[] = {
        {"DemoTruck", {0, 1, 1, 2}},    // driver, two gunners, a passenger
        {"OneGunLorry", {0, 1, 2, 2}},  // the second weapon was not made: its seat carries a passenger
        {"AAGun", {1, 2}},              // no driver's seat on a fixed gun
    };
    for (const Case& c : cases) {
        CHLOVehicle* v = Vehicle(c.stat);
        ASSERT_NE(v, nullptr) << c.stat;
        ASSERT_EQ(v->GetCrewSize(), static_cast<int32_t>(c.roles.size())) << c.stat;
        for (int32_t seat = 0; seat < v->GetCrewSize(); ++seat) EXPECT_EQ(v->RoleOfSeat(seat), c.roles[seat]) << c.stat;
        EXPECT_EQ(v->RoleOfSeat(v->GetCrewSize()), kCrewRoleNotAboard);
        // Boarding one by one takes the seats in layout order with their roles.
        for (int32_t seat = 0; seat < v->GetCrewSize(); ++seat) {
            // Both outputs start at -1, which is neither a seat nor a role, so the checks show
            // that CanEmbark filled them in. The pair is then passed on to TakeSeat unchanged.
            int32_t role = -1, at = -1;
            CHLOTestUnit* u = Driver();
            ASSERT_EQ(v->CanEmbark(u, &role, &at), 1) << c.stat << " seat " << seat;
            EXPECT_EQ(at, seat);
            EXPECT_EQ(role, c.roles[seat]);
            ASSERT_EQ(v->TakeSeat(u, role, at), 1);
            int32_t found = -1;
            EXPECT_EQ(v->GetCrewRole(u, &found), c.roles[seat]);
            EXPECT_EQ(found, seat);
        }
        // CanEmbark is asked with null outputs here, so it can be used as a plain question when
        // the caller does not want the seat.
        EXPECT_EQ(v->CanEmbark(Driver(), nullptr, nullptr), 0) << "full";
    }
    // A flying kind has no seats: every role is 3.
    CHLOVehicle* heli = Vehicle("DemoHeli");
    for (int32_t seat = 0; seat < 8; ++seat) EXPECT_EQ(heli->RoleOfSeat(seat), kCrewRoleNotAboard);
    EXPECT_EQ(heli->GetCrewRole(Driver(), nullptr), kCrewRoleNotAboard);
}

// The two questions follow different rules for the same unit. CanEmbark looks at the relation
// between the sides and lets the friendly side 1 in; CanTakeSeat wants the crew's own side and
// turns the same side away. The truck has a crew member of side 0 first, since the crew's side is
// what is compared.
TEST_F(VehicleTest, EmbarkingRefusesOnlyHostilesWhileTakingASeatRefusesAnyOtherSide) {
    CHLOVehicle* truck = Vehicle("DemoTruck");
    ASSERT_EQ(truck->TakeSeat(Driver(0), 0), 1);
    int32_t saved[2] = {g_sideRelation[0][1], g_sideRelation[0][2]};
    g_sideRelation[0][1] = 0;  // side 1 is friendly to the crew's side 0
    g_sideRelation[0][2] = 1;  // side 2 is hostile
    int32_t role = -1, seat = -1;
    EXPECT_EQ(truck->CanEmbark(Driver(1), &role, &seat), 1);
    EXPECT_EQ(role, kCrewRoleGunner);
    EXPECT_EQ(seat, 1);
    EXPECT_EQ(truck->CanEmbark(Driver(2), &role, &seat), 0);
    EXPECT_EQ(truck->CanTakeSeat(Driver(1), kCrewRolePassenger, &seat), 0) << "another side, friendly or not";
    EXPECT_EQ(truck->CanTakeSeat(Driver(0), kCrewRolePassenger, &seat), 1);
    // The truck's seats are driver, two gunners and a passenger. The passenger role therefore
    // leads to seat 3, and the gunner role to the first free gun seat, 1.
    EXPECT_EQ(seat, 3);
    EXPECT_EQ(truck->CanTakeSeat(Driver(0), kCrewRoleGunner, &seat), 1);
    EXPECT_EQ(seat, 1);
    g_sideRelation[0][1] = saved[0];
    g_sideRelation[0][2] = saved[1];
}

TEST_F(VehicleTest, ChangingToTheTakenDriversSeatSwapsAndTellsTheLevelOnce) {
    CHLOVehicle* truck = Vehicle("DemoTruck");
    CHLOTestUnit* driver = Driver();
    CHLOTestUnit* passenger = Driver();
    ASSERT_EQ(truck->TakeSeat(driver, 0), 1);
    ASSERT_EQ(truck->TakeSeat(passenger, 3), 1);
    // Opened after both units have boarded, so that whatever boarding reports is not counted with
    // the swap.
    EventScope events;
    ASSERT_EQ(truck->ChangeSeat(passenger, 0), 1);
    EXPECT_EQ(truck->GetCrew(0), passenger);
    EXPECT_EQ(truck->GetCrew(3), driver);
    ASSERT_EQ(events.Count(30), 1u);
    // The one event names the unit that asked for the change, the vehicle and its new role. The
    // driver moved to seat 3 by the swap gets no event of its own, and the two refused changes
    // that follow send none either.
    EXPECT_EQ(Told()[0], (std::vector<int32_t>{30, passenger->ID, truck->ID, kCrewRoleDriver}));
    EXPECT_EQ(truck->ChangeSeat(passenger, 0), 0) << "already there";
    EXPECT_EQ(truck->ChangeSeat(passenger, 9), 0) << "no such seat";
    EXPECT_EQ(events.Count(30), 1u);
}

// The seat argument is both the starting point and the answer. Kind 0 looks from the seat after
// it: starting at 6, it finds 7 and 0 taken, having wrapped at 8, and stops at 1. It has to be set
// to 6 again before the second search, as the first has overwritten it.
TEST_F(VehicleTest, AFreeSeatIsFoundAfterWrappingRound) {
    CHLOVehicle* bus = Vehicle("Bus8");
    ASSERT_EQ(bus->GetCrewSize(), 8);
    ASSERT_EQ(bus->TakeSeat(Driver(), 7), 1);
    ASSERT_EQ(bus->TakeSeat(Driver(), 0), 1);
    int32_t seat = 6, role = -1;
    ASSERT_EQ(bus->FindFreeSeat(&seat, 0, &role), 1);
    EXPECT_EQ(seat, 1);
    EXPECT_EQ(role, kCrewRolePassenger) << "no weapons: seat 1 is not below the weapon count";
    seat = 6;
    ASSERT_EQ(bus->FindFreeSeat(&seat, 1, &role), 1);
    EXPECT_EQ(seat, 6) << "kind 1 starts at the seat itself";
}

// The stops are compared with a count taken just before the driver leaves, because the two frames
// run first may already have played sounds. Taking out a unit that has already left still returns
// 1 but must not stop the engine again.
TEST_F(VehicleTest, ADriverLeavingARunningLorryStopsItsEngineOnceAndOneLeavingAPlaneNot) {
    for (const char* stat : {"DemoTruck", "DemoTaxiPlane"}) {
        CHLOVehicle* v = Vehicle(stat);
        ASSERT_NE(v, nullptr);
        CHLOTestUnit* driver = Driver();
        ASSERT_EQ(v->TakeSeat(driver, 0), 1);
        Frames(2);
        const uint32_t before = v->EngineStopsPlayed;
        ASSERT_EQ(v->SeatCrewMember(driver, kCrewRoleNotAboard, 0, 1), 1);
        EXPECT_EQ(v->EngineStopsPlayed - before, std::string(stat) == "DemoTruck" ? 1u : 0u) << stat;
        EXPECT_EQ(v->SeatCrewMember(driver, kCrewRoleNotAboard, 0, 1), 1);
        EXPECT_EQ(v->EngineStopsPlayed - before, std::string(stat) == "DemoTruck" ? 1u : 0u) << "once, " << stat;
    }
}

// A point 300 to the side lies on the floor and passes. One a million units away has no ground
// under it and is refused. Disembark then has to find such a point by itself, and must clear the
// seat as well as the unit's link to its vehicle.
TEST_F(VehicleTest, ExitPointsNeedGroundAndRoomAndDisembarkingPutsTheUnitThere) {
    CHLOVehicle* truck = Vehicle("DemoTruck");
    CHLOTestUnit* driver = Driver();
    ASSERT_EQ(truck->TakeSeat(driver, 0), 1);
    FVEC3 at;
    truck->GetPosition(&at);
    FVEC3 exit;
    EXPECT_EQ(truck->TestExitPoint(at, FVEC3{at.x + 300.0f, at.y, at.z}, &exit), 1);
    EXPECT_NEAR(exit.x, at.x + 300.0f, 1.0f);
    EXPECT_EQ(truck->TestExitPoint(at, FVEC3{at.x + 1.0e6f, at.y, at.z}, &exit), 0) << "no ground out there";
    ASSERT_EQ(truck->Disembark(driver), 1);
    EXPECT_EQ(truck->GetCrew(0), nullptr);
    EXPECT_EQ(CHLOVehicle::GetUnitVehicle(driver), nullptr);
    FVEC3 out;
    driver->GetPosition(&out);
    EXPECT_GT(Vec3Length(Vec3Sub(out, at)), 100.0f) << "beside the lorry, not in it";
    EXPECT_EQ(truck->Disembark(driver), 0) << "not aboard";
}

// ---- Guns and turrets ----

TEST_F(VehicleTest, AimsAreHeldToTheTurretsArcAndPitchLimits) {
    CHLOVehicle* gun = Vehicle("ArcGun");
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->GetWeaponCount(), 4);
    struct Case {
        int32_t weapon;
        float yaw, pitch;
        float wantYaw, wantPitch;
    };
    // An arc is shared between both sides, so 90 allows 45 each way. The pitch limits count
    // upwards as negative aim, so 10 and -5 allow -10 to 5. With the full arc a yaw is wrapped
    // instead of held: 725 less two turns is 5.
    const Case cases[] = {
        {0, 60.0f, 0.0f, 45.0f, 0.0f},     // arc 90 holds 60 at 45
        {0, -60.0f, 20.0f, -45.0f, 5.0f},  // pitch limits 10 and -5 keep [-10, 5]
        {0, 0.0f, -30.0f, 0.0f, -10.0f},
        {3, 725.0f, 0.0f, 5.0f, 0.0f},     // weapon 3 uses the second limits: arc 360 wraps
        {3, -725.0f, 30.0f, -5.0f, 20.0f},
    };
    for (const Case& c : cases) {
        gun->SetWeaponAim(c.weapon, FVEC3{c.yaw, 0.0f, c.pitch}, nullptr, 10000.0f);
        // Each weapon owns two neighbouring target entries. The even one holds the yaw in x and
        // the odd one the pitch in z, so weapon 3 is read from entries 6 and 7.
        EXPECT_FLOAT_EQ(gun->TurretTargets[2 * c.weapon].x, c.wantYaw) << c.weapon << " " << c.yaw;
        EXPECT_FLOAT_EQ(gun->TurretTargets[2 * c.weapon + 1].z, c.wantPitch) << c.weapon << " " << c.pitch;
    }
    float limits[4];
    EXPECT_EQ(gun->GetTurretLimits(0, limits), 0);
    EXPECT_EQ(gun->GetTurretLimits(1, limits), 1);
}

TEST_F(VehicleTest, TurretsTurnByRateNearnessAndRangeAndAPlayerWithDirectAimSnaps) {
    CHLOVehicle* tank = Vehicle("DemoTank");
    ASSERT_NE(tank, nullptr);
    const float rate = tank->GetBaseStat()->column27;
    ASSERT_GT(rate, 0.0f);
    // Measures one frame's turn. The angle is set back to 0 first, so the calls do not build on
    // each other, and off is then the whole distance to the aim.
    auto stepFor = [&](float off, float range) {
        tank->TurretAngles[0] = FVEC3{};
        tank->SetWeaponAim(0, FVEC3{off, 0.0f, 0.0f}, nullptr, range);
        Frames(1);
        return tank->TurretAngles[0].x;
    };
    const float full = stepFor(20.0f, 10000.0f);
    // The rate is in degrees a second, so a 20 ms frame turns by rate times 0.02. The following
    // two cases halve this step, one because the aim is only 8 degrees off and one because the
    // target is at range 100.
    EXPECT_NEAR(full, rate * 0.02f, 1e-3f);
    EXPECT_NEAR(stepFor(8.0f, 10000.0f), full * 0.5f, 1e-3f) << "8 degrees off: half rate";
    EXPECT_NEAR(stepFor(20.0f, 100.0f), full * 0.5f, 1e-3f) << "range 100: half rate";
    // A local player's gunner with direct aim reaches the aim in one frame.
    CHLOTestUnit* gunner = Driver();
    // Seat 1 serves gun 0. The unit there must be the one the player controls, and with direct aim
    // set the turret goes the whole 20 degrees at once, whatever its rate.
    ASSERT_EQ(tank->TakeSeat(gunner, 1), 1);
    g_localPlayers[0].controlledUnit = gunner;
    g_localPlayers[0].directAim = 1;
    EXPECT_FLOAT_EQ(stepFor(20.0f, 10000.0f), 20.0f);
    g_localPlayers[0].directAim = 0;
}

TEST_F(VehicleTest, TheTanksTurretLoopRunsWhileTheTurretTurnsAndAGunnerPastTheCrewIsNeverRead) {
    CHLOVehicle* tank = Vehicle("DemoTank");
    tank->SetWeaponAim(0, FVEC3{90.0f, 0.0f, 0.0f}, nullptr, 10000.0f);
    Frames(1);
    EXPECT_EQ(tank->TurretLoopStarts, 1u) << "started on the first turning frame";
    Frames(3);
    EXPECT_EQ(tank->TurretLoopStarts, 1u);
    EXPECT_EQ(tank->TurretLoopStops, 0u);
    // Setting the targets to the present angles brings the turret to rest at once. Yaw and pitch
    // are both set, since either of them still turning would keep the loop running.
    tank->TurretTargets[0] = tank->TurretAngles[0];
    tank->TurretTargets[1] = tank->TurretAngles[1];
    Frames(1);
    EXPECT_EQ(tank->TurretLoopStops, 1u) << "stopped on the first still frame";
    // Six guns, four seats: the turret entries of guns 3 and 4 have no seat.
    CHLOVehicle* six = Vehicle("SixGun");
    // Gun 4 would need a seat the four-seat crew does not have, so its gunner is null and the crew
    // array is not read past its end. The gun itself still follows its aim, and entry 8 is its
    // yaw.
    EXPECT_EQ(six->GetGunner(4), nullptr);
    six->SetWeaponAim(4, FVEC3{30.0f, 0.0f, 0.0f}, nullptr, 10000.0f);
    Frames(1);
    EXPECT_GT(six->TurretAngles[8].x, 0.0f);
}

TEST_F(VehicleTest, TheAirplaneGunsFireEveryIntervalOfGameTimeAtMostOnceAFrame) {
    CHLOVehicle* plane = Vehicle("DemoPlane");
    ASSERT_NE(plane, nullptr);
    plane->GunsFiring = 1;
    for (int i = 0; i < 50; ++i) {  // one second in 20 ms frames
        level_->Clock().AdvanceMs(20);
        plane->UpdateAirplaneGuns();
    }
    // Two bursts in one second mean that a frame of 1.5 s spans more than one interval. Three such
    // frames give three bursts all the same: time left over in a long frame is not made up by
    // extra shots.
    EXPECT_EQ(plane->AirplaneBursts, 2u);
    plane->AirplaneBursts = 0;
    for (int i = 0; i < 3; ++i) {  // three frames of 1.5 s each
        level_->Clock().AdvanceMs(1500);
        plane->UpdateAirplaneGuns();
    }
    EXPECT_EQ(plane->AirplaneBursts, 3u);
}

// ---- Damage ----

TEST_F(VehicleTest, HitsTakeTheArmourOfTheSideTheyStrike) {
    CHLOVehicle* tank = Vehicle("DemoTank");
    FVEC3 rotation;
    tank->GetRotation(&rotation);
    struct Case {
        float offset;
        int32_t zone;
    };
    // Travelling the vehicle's way strikes the rear; exactly 45 and 135 count as the front.
    for (const Case& c : {Case{0.0f, 1}, Case{45.0f, 0}, Case{135.0f, 0}, Case{90.0f, 2}, Case{-90.0f, 3},
                          Case{180.0f, 0}, Case{30.0f, 1}})
        EXPECT_EQ(tank->ZoneForBearing(rotation.y + c.offset), c.zone) << c.offset;
    const BaseVehicleStat* base = tank->GetBaseStat();
    // Zones come in groups of four, with the side struck repeating in the same order in each. Zone
    // 9 is 8 + 1 and so a rear, zone 6 is 4 + 2 and so a side. A zone of -1, no known part, takes
    // the rear armour.
    EXPECT_EQ(tank->ArmourReduce(0, 100.0f), 100.0f - base->frontArmour);
    EXPECT_EQ(tank->ArmourReduce(9, 100.0f), 100.0f - base->rearArmour);
    EXPECT_EQ(tank->ArmourReduce(6, 100.0f), 100.0f - base->sideArmour);
    EXPECT_EQ(tank->ArmourReduce(-1, 100.0f), 100.0f - base->rearArmour);
}

// The tank is of side 1 and its attacker of side 0. A hit of 20 on the engine's front and one of
// 10 on the hull both stay within the armour, so life and engine level do not move, yet each tells
// the level. The zone sound is counted for HitZone alone.
TEST_F(VehicleTest, DamageWithinTheArmourTakesNothingButStillSoundsAndTellsTheLevel) {
    CHLOVehicle* tank = Vehicle("DemoTank", FVEC3{0, 1, 0}, kPhysics, true, 1);
    CHLOTestUnit* attacker = Driver();
    const float life = tank->Life;
    EventScope events;
    tank->HitZone(4, 20, attacker);  // the engine's front armour is 80
    const FVEC3 ahead{0.0f, 0.0f, -1.0f};
    tank->Hit(&ahead, 10.0f, attacker);
    EXPECT_EQ(tank->Life, life);
    EXPECT_EQ(tank->DamageLevels[0], 0);
    EXPECT_EQ(tank->ZoneSoundsPlayed, 1u);
    EXPECT_EQ(events.Count(32), 2u);
    tank->HitZone(40, 500, attacker);  // no such zone: only the sound
    EXPECT_EQ(tank->Life, life);
    EXPECT_EQ(tank->ZoneSoundsPlayed, 2u);
}

TEST_F(VehicleTest, ThreeSmallEngineHitsStopTheVehicleAndTheFourthPassesItsDamageOn) {
    CHLOVehicle* truck = Vehicle("DemoTruck", FVEC3{0, 1, 0}, kPhysics, true, 1);
    const float life = truck->Life;
    // The armour is added on top, so that what gets through each time is about a twentieth of the
    // life. That is a small hit, which raises the engine level by one step, so three of them reach
    // level 3.
    const float small = truck->GetBaseStat()->frontArmour + 0.05f * life;
    for (int i = 0; i < 3; ++i) truck->HitZone(4, static_cast<uint16_t>(small), nullptr);
    EXPECT_EQ(truck->DamageLevels[0], 3);
    EXPECT_EQ(truck->Life, life) << "engine hits up to level 3 take no life";
    // The limit follows the engine level table: 0 at level 3, which stops the truck, and unscaled
    // again at level 4. The fourth hit is also the first to reach the vehicle's life.
    EXPECT_EQ(truck->MaxThrottle, 0.0f);
    truck->HitZone(4, static_cast<uint16_t>(small), nullptr);
    EXPECT_EQ(truck->DamageLevels[0], 4);
    EXPECT_LT(truck->Life, life);
    EXPECT_GT(truck->MaxThrottle, 0.0f) << "level 4 leaves the limit unscaled";
}

// Set burning in the training level, a vehicle throws a trail of explosion particles spread over
// half its radius, on the timer pool; in any other level it blows up in a fire blast instead.
TEST_F(VehicleTest, ABurningVehicleInTheTrainingLevelThrowsATrailOfExplosions) {
    const StageRecord* rows = kStageTableDefaults;
    int32_t training = -1, plain = -1;
    // The table ends at a row whose group is -1. The search keeps the last training level and the
    // first ordinary one; either would do, as only the flag matters to the vehicle.
    for (int32_t row = 0; rows[row].group != -1; ++row) {
        if (rows[row].type != STAGE_LEVEL) continue;
        if ((rows[row].flags & SF_TRAINING) != 0) training = row;
        else if (plain < 0) plain = row;
    }
    ASSERT_GE(training, 0);
    ASSERT_GE(plain, 0);
    CLinearBuffer heap(16 * 1024, "Trail Timers");
    CTimerManager* const savedTimers = g_pTimerManager;
    for (const int32_t stage : {training, plain}) {
        // A new timer manager for each stage makes the first timer started land in slot 0, so the
        // test can look there. The global pointer goes back to the saved manager before this one
        // ends with the loop's body.
        CTimerManager timers(4);
        ASSERT_EQ(timers.allocateStorage(&heap), 1);
        timers.SetClocks(g_pGameClock, g_pRealClock);
        g_pTimerManager = &timers;
        g_stageSequencer.SetStage(stage);
        CHLOVehicle* truck = Vehicle("DemoTruck", FVEC3{0, 1, 0}, kPhysics, true, 1);
        ASSERT_NE(truck, nullptr);
        truck->ApplyDamage(truck->Life + 1.0f, nullptr, 1, 1.0f, 0);
        ASSERT_EQ(truck->IsBurning(), 1);
        const TimerRecord* trail = timers.Slot(0);
        if (stage == training) {
            ASSERT_EQ(trail->state, TIMER_ACTIVE);
            EXPECT_EQ(trail->callback, &emitExplosionTrailParticle);
            float spread = 0.0f;
            // The timer's extra cells hold raw bits, so the float is copied out of them and not
            // converted from an integer.
            std::memcpy(&spread, &trail->extra[0], 4);
            EXPECT_FLOAT_EQ(spread, 0.5f * truck->Instance->GetWorldSphere().w);
        } else {
            EXPECT_NE(trail->state, TIMER_ACTIVE) << "a fire blast, no trail";
        }
        g_pTimerManager = savedTimers;
        // The burning truck is removed before the next stage begins, so that the second run starts
        // with an empty manager.
        manager_->PurgeHLOs();
    }
    g_stageSequencer.ClearStage();
}

TEST_F(VehicleTest, ABurningVehicleIsJoltedThenDestroyedAtItsBurnOutTime) {
    CHLOVehicle* truck = Vehicle("DemoTruck", FVEC3{0, 1, 0}, kPhysics, true, 1);
    CHLOTestUnit* driver = Driver(1);
    ASSERT_EQ(truck->TakeSeat(driver, 0), 1);
    Frames(2);
    EventScope events;
    // One point more than the life sets the truck burning but does not destroy it yet. The event
    // with code 8 is sent here, when it starts to burn, and the last check shows that the
    // destruction later sends no second one.
    truck->ApplyDamage(truck->Life + 1.0f, nullptr, 1, 1.0f, 0);
    ASSERT_EQ(truck->IsBurning(), 1);
    EXPECT_EQ(events.Count(8), 1u);
    const uint32_t jolts = truck->Jolts;
    truck->ApplyDamage(50.0f, nullptr, 1, 1.0f, 0);
    EXPECT_EQ(truck->Jolts, jolts + 1);
    EXPECT_EQ(truck->Destroyed, 0) << "nothing more before the burn-out time";
    // Thirty frames are 600 ms, beyond the longest burn-out time of 400 ms, so the test does not
    // depend on the time chosen within the range.
    Frames(30);  // 600 ms: past the 200..400 ms burn-out
    EXPECT_EQ(truck->Destroyed, 1);
    EXPECT_EQ(truck->IsBurning(), 0);
    EXPECT_EQ(truck->EngineSilenced, 1);
    EXPECT_EQ(truck->SoundRange, 0.0f);
    EXPECT_EQ(truck->EngineEmitter, 0u);
    EXPECT_EQ(truck->Flags & HLOF_ACTIVE, 0u) << "no wreck model: deactivated";
    EXPECT_EQ(driver->Life, 0.0f) << "a crew member of the other side dies with its vehicle";
    EXPECT_EQ(events.Count(8), 1u);
}

// A shake rocks the hull on its body, pushed up and down in turn, for the shake's time only: its
// vertical speed parts from an unshaken twin's while it runs and the pushes stop with it.
TEST_F(VehicleTest, AShakenTruckRocksOnItsBodyForTheShakesTimeOnly) {
    CHLOVehicle* shaken = Vehicle("DemoTruck", FVEC3{0, 1, 0});
    CHLOVehicle* twin = Vehicle("DemoTruck", FVEC3{2000, 1, 0});
    ASSERT_NE(shaken, nullptr);
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(shaken->Dynamics, nullptr);
    // Reads the vertical speed of the chassis body itself, since the shake pushes the body.
    // DemoTruck is a wheeled kind with physics, which the static cast relies on.
    auto rise = [](const CHLOVehicle* v) {
        return plat::PhysBodyGetLinearVelocity(static_cast<const CWheeledDynObject*>(v->Dynamics)->GetChassisBody()).y;
    };
    // Half a second lets both trucks settle on their wheels. What movement is left is much the
    // same for both, so comparing the two rises leaves the part that the shake causes.
    Frames(25);
    shaken->StartShake(200.0f, 400.0f);
    float most = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        most = std::max(most, std::fabs(rise(shaken) - rise(twin)));
    }
    EXPECT_GT(most, 0.05f) << "the hull rocks";
    EXPECT_EQ(shaken->ShakeLength, 0u) << "over after 400 ms";
    // The push count is taken after the 20 frames that make up the 400 ms. It must stay the same
    // over five more, which shows the end of the pushing even while the hull is still swinging.
    const uint32_t pushes = shaken->ShakeFrames;
    Frames(5);
    EXPECT_EQ(shaken->ShakeFrames, pushes) << "no push after the shake";
}

TEST_F(VehicleTest, AVehicleOnItsRoofIsDestroyedOnItsNextUpdateButABikeIsNot) {
    for (const char* stat : {"DemoCar", "DemoBike"}) {
        // Made without physics, so nothing rolls the vehicle back before its next update looks at
        // it. The rotation of 180 about z lays it on its roof.
        CHLOVehicle* v = Vehicle(stat, FVEC3{0, 1, 0}, 0);
        ASSERT_NE(v, nullptr);
        const FVEC3 over{0.0f, 0.0f, 180.0f};
        v->SetRotation(&over);
        Frames(1);
        EXPECT_EQ(v->Destroyed, std::string(stat) == "DemoCar" ? 1 : 0) << stat;
    }
}

// ---- Movement states ----

TEST_F(VehicleTest, StateSpeedsRampByTheirAccelerationAndBackwardsStatesMoveBack) {
    CHLOVehicle* car = Vehicle("DemoCar", FVEC3{0, 1, 0}, 0);
    // The ramp starts from 2000 although the state's limit is 1000, and Speed is set after the
    // state so that the start value stands. At -1500 a second squared it is 500 after 1 s and 20
    // after 1.32 s. At 1.34 s it would be -10 and is held at 0.
    car->CurrentSpeed = 2000.0f;
    car->SetMovementState(17);  // 1000 units a second limit, -1500 a second squared
    car->Speed = 2000.0f;
    // Moves the clock alone, in steps of at most 20 ms, without updating the objects. The state
    // speed is thus worked out from the time since the state began and not from the number of
    // updates.
    auto advance = [&](int ms) {
        for (; ms > 0; ms -= 20) level_->Clock().AdvanceMs(std::min(ms, 20));
    };
    advance(1000);
    car->UpdateStateSpeed();
    EXPECT_NEAR(car->CurrentSpeed, 500.0f, 1.0f);
    advance(320);
    car->UpdateStateSpeed();
    EXPECT_NEAR(car->CurrentSpeed, 20.0f, 1.0f) << "2000 to 0 in 1.33 s";
    advance(20);
    car->UpdateStateSpeed();
    EXPECT_EQ(car->CurrentSpeed, 0.0f);
    advance(1000);
    car->UpdateStateSpeed();
    EXPECT_EQ(car->CurrentSpeed, 0.0f) << "and held there";
    // Travel direction 180: the move step points against the heading.
    FVEC3 rotation{}, forward{}, backward{};
    float speed = 0.0f;
    // The ramp has left the speed at 0, so the car is given 100 again before its move steps are
    // asked for. States 16 and 18 are then compared at the same heading, and a product of -1 means
    // exactly opposite directions.
    car->CurrentSpeed = 100.0f;
    car->SetMovementState(16);
    ASSERT_EQ(car->StateMoveStep(rotation, &forward, &speed), 1);
    car->SetMovementState(18);
    ASSERT_EQ(car->StateMoveStep(rotation, &backward, &speed), 1);
    EXPECT_NEAR(Vec3Dot(forward, backward), -1.0f, 1e-4f);
}

TEST_F(VehicleTest, ConditionFourClearsAPastWaitOnceAndRulesChainInOnePass) {
    CHLOVehicle* car = Vehicle("DemoCar", FVEC3{0, 1, 0}, 0);
    car->VehicleAction = VA_FOLLOW_WAYPOINTS;
    // A wait until 1 ms is over once the clock has moved on by 100. Asking condition 4 then clears
    // the wait but still answers 0, because the car is following waypoints. It holds only when the
    // action is to hold position.
    car->WaitUntil = 1;
    level_->Clock().AdvanceMs(100);
    EXPECT_EQ(car->ConditionHolds(4), 0);
    EXPECT_EQ(car->WaitUntil, 0u);
    EXPECT_EQ(car->ConditionHolds(4), 0);
    car->VehicleAction = VA_HOLD_POSITION;
    EXPECT_EQ(car->ConditionHolds(4), 1);
    // Two rules that hold in one pass: the second is looked up in the state the first entered.
    CRuleSet rules;
    // Rule R1 leads from A to B and R2 from B to C, with no entry for R2 in state A. Reaching
    // state 2 in one pass is therefore possible only if the second lookup uses the state the first
    // has just set.
    ASSERT_EQ(rules.Parse("x\nVERSION 1\nSTATE_NAMES 3\n A B C\nEND_STATE_NAMES\nRULE_NAMES 3\n R0 R1 R2\n"
                          "END_RULE_NAMES\nRULES\nRULE R1\n A B\nEND_RULE\nRULE R2\n B C\nEND_RULE\nEND_RULES\n"),
              1);
    CRuleSet* saved = VehicleStateRules;
    VehicleStateRules = &rules;
    car->Life = 1.0f;
    car->CurrentSpeed = 0.0f;
    car->MovementState = 0;
    car->ApplyStateRules();  // 1: speed 0 holds, A -> B; 2: life above 0 holds, B -> C
    EXPECT_EQ(car->MovementState, 2);
    // The rule set in use is a local of this test, so the shared pointer must be put back before
    // the test ends and the vehicle is purged.
    VehicleStateRules = saved;
}

TEST_F(VehicleTest, TheDeveloperDisplayListsTheVehicleItsStateAndItsCrewWithinBounds) {
    CHLOVehicle* truck = Vehicle("DemoTruck");
    CHLOTestUnit* driver = Driver();
    CHLOTestUnit* gunner = Driver();
    ASSERT_EQ(truck->TakeSeat(driver, 0), 1);
    ASSERT_EQ(truck->TakeSeat(gunner, 2), 1);
    truck->TurretAngles[0].x = 12.5f;
    const std::vector<std::string> lines = truck->DebugLines();
    // The whole line has to match, so the checks also fix the spacing, the two decimals of the
    // angles and the number behind each name.
    auto has = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l == text) return true;
        return false;
    };
    EXPECT_TRUE(has("Unique ID: " + std::to_string(truck->ID)));
    EXPECT_TRUE(has("Barrel Weapon Yaw: 12.50, Weapon Pitch: 0.00"));
    EXPECT_TRUE(has("Movement State : 12"));
    EXPECT_TRUE(has("Crew: "));
    EXPECT_TRUE(has("   DRIVER - Guard (" + std::to_string(driver->ID) + ")"));
    EXPECT_TRUE(has("   GUNNER - Guard (" + std::to_string(gunner->ID) + ")"));
    for (const std::string& l : lines) EXPECT_LT(l.size(), 160u) << l;
    // A position far out of range still fits its line.
    CHLOVehicle* far = Vehicle("DemoCar", FVEC3{3.0e38f, 1.0f, -3.0e38f}, 0);
    for (const std::string& l : far->DebugLines()) EXPECT_LT(l.size(), 160u) << l;
}

TEST_F(VehicleTest, DamageSmokeThickensWithTheEngineLevelAndNeedsAFreeEmitter) {
    // One emitter in the whole manager makes it a shared thing to compete for. The truck takes it
    // first, so the car stays without smoke until the truck gives it up.
    CEmitterManager emitters(1);
    CEmitterManager* saved = g_pEmitterManager;
    g_pEmitterManager = &emitters;
    CHLOVehicle* truck = Vehicle("DemoTruck");
    Frames(1);
    EXPECT_EQ(truck->Smoke, nullptr) << "undamaged: no smoke";
    truck->DamageLevels[0] = 2;
    Frames(1);
    ASSERT_NE(truck->Smoke, nullptr);
    EXPECT_FLOAT_EQ(truck->SmokeDensity, 0.3f);
    truck->DamageLevels[0] = 4;
    Frames(1);
    EXPECT_FLOAT_EQ(truck->SmokeDensity, 0.7f);
    // The only emitter is taken: a second damaged vehicle waits for one.
    CHLOVehicle* car = Vehicle("DemoCar", FVEC3{500, 1, 0});
    // The damage is put on a part other than the engine here, and it still calls for smoke. At
    // level 1 the density is 0.1, against 0.3 at level 2 and 0.7 at level 4.
    car->DamageLevels[3] = 1;
    Frames(1);
    EXPECT_EQ(car->Smoke, nullptr);
    truck->ReleaseSmoke();
    Frames(1);
    EXPECT_NE(car->Smoke, nullptr);
    EXPECT_FLOAT_EQ(car->SmokeDensity, 0.1f);
    // The smoke goes back while the local manager still exists and is still the global one. After
    // this the old manager is restored and the local one ends with the test.
    car->ReleaseSmoke();
    g_pEmitterManager = saved;
}

// A train without physics kills a soldier within its bounds whose 250-wide sphere touches it; one
// beyond its bounds along the line, or on a bridge above it, lives.
TEST_F(VehicleTest, ATrainWithoutPhysicsRunsDownOnlyTheSoldiersItsSweepTouches) {
    // Replaces the small model from SetUp before the train is made. The box now reaches 200 each
    // way and from y 0 to 400, which the distances in the cases are chosen for.
    WriteBox("DemoTrain", 200.0f, FVEC3{0, 200, 0});
    CHLOVehicle* train = Vehicle("DemoTrain", FVEC3{0, 1, 0}, 0);
    ASSERT_NE(train, nullptr);
    ASSERT_EQ(train->DynamicsActive, 0);
    struct Case {
        const char* what;
        FVEC3 at;
        bool killed;
    };
    // Measured from the faces of the box, the first soldier stands 50 ahead and the second 80 to
    // the side. The third is 220 beyond the front and the fourth about 800 above the roof.
    const Case cases[] = {
        {"just ahead of its front", {0.0f, 1.0f, 250.0f}, true},
        {"beside it", {-280.0f, 1.0f, 0.0f}, true},
        {"down the line, beyond its bounds", {0.0f, 1.0f, 420.0f}, false},
        {"on a bridge over it", {0.0f, 1200.0f, 0.0f}, false},
    };
    std::vector<CHLOTestUnit*> units;
    for (const Case& c : cases) {
        CHLOTestUnit* u = Driver(1);
        ASSERT_NE(u, nullptr);
        u->SetPosition(&c.at, 1);
        // The units are made able to take damage and active, so that one who lives has been missed
        // by the train and not merely spared by its own settings.
        u->Flags2 |= HLOF2_DAMAGEABLE;
        u->Destructible = 1;
        u->Activate(1);
        units.push_back(u);
    }
    train->SetMovementState(16);
    train->CurrentSpeed = 100.0f;
    FVEC3 direction{};
    float speed = 0.0f;
    // The sweep is part of this call: no frame is run, yet the soldiers' lives are checked
    // straight afterwards. The state and the speed have to be set before it, since a train at rest
    // makes no step.
    ASSERT_EQ(train->StateMoveStep(FVEC3{}, &direction, &speed), 1);
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(units[i]->Life <= 0.0f, cases[i].killed) << cases[i].what;
    EXPECT_EQ(train->RunDown, 2u);
}

// Walking round a parked vehicle: the faces' order round its box, a line through the box walked
// round by its corners, a line beside it left alone, a wall on one side taking the other, both
// sides walled stopping the unit, and a unit standing at the box's very centre pushed out.
TEST_F(VehicleTest, UnitsWalkRoundAParkedTruckByItsCornersAndTheOpenSide) {
    // Way 0: -z, -x, +z, +x; way 1: -z, +x, +z, -x (faces 0 -z, 1 +z, 2 -x, 3 +x).
    for (int face : {0, 2, 1, 3}) EXPECT_EQ(DetourNextFace(0, face), (face == 0 ? 2 : face == 2 ? 1 : face == 1 ? 3 : 0));
    for (int face : {0, 3, 1, 2}) EXPECT_EQ(DetourNextFace(1, face), (face == 0 ? 3 : face == 3 ? 1 : face == 1 ? 2 : 0));

    WriteBox("DemoTruck", 60.0f, FVEC3{0, 60, 0});
    CHLOVehicle* truck = Vehicle("DemoTruck", FVEC3{0, 1, 0}, 0);
    ASSERT_NE(truck, nullptr);
    // Speed 0 makes the truck count as parked, so the walkers compare both ways round it. The test
    // for a moving vehicle further down covers the other rule.
    ASSERT_EQ(truck->GetSpeed(), 0.0f);
    FVEC3 at;
    truck->GetPosition(&at);
    // A tree over -1000..1000 whose north half (z > 0) is walled or not.
    auto tree = [](bool northBlocked, bool southBlocked) {
        navtext::TreeFile file;
        file.nodes.push_back({0, 0, 20, 0.0f, 0.0f, 1000.0f});  // the children from byte 20
        // Bit 0 of k picks the x half and bit 1 the z half, so the cells with k 2 and 3 are the
        // north. A blocked half is written with 0 and an open one with 3, the same values as in
        // the truck's wall test.
        for (int k = 0; k < 4; ++k) {
            const bool north = (k & 2) != 0;
            const bool blocked = north ? northBlocked : southBlocked;
            file.nodes.push_back({blocked ? 0u : 3u, static_cast<uint32_t>(k), 0, (k & 1) != 0 ? 500.0f : -500.0f,
                                  north ? 500.0f : -500.0f, 500.0f});
        }
        const std::vector<uint8_t> bytes = navtext::WriteQtd(file);
        return ParseQuadTree(bytes.data(), bytes.size(), nullptr);
    };
    struct TreeOff {
        ~TreeOff() { g_pQuadTree = nullptr; }
    } treeOff;
    struct Case {
        const char* what;
        FVEC3 from, to;
        bool north, south;
        bool blocks;
        int32_t side;  // -1: not started
        bool held;
    } cases[] = {
        // Just south of the middle the south way (1: -x, -z, +x) is the shorter.
        {"through the box, open both ways", {at.x - 90, 0, at.z - 5}, {at.x + 300, 0, at.z - 5}, false, false, true, 1, false},
        {"a wall to the south", {at.x - 90, 0, at.z - 5}, {at.x + 300, 0, at.z - 5}, false, true, true, 0, false},
        {"a wall to the north", {at.x - 90, 0, at.z + 5}, {at.x + 300, 0, at.z + 5}, true, false, true, 1, false},
        {"walled both ways", {at.x - 90, 0, at.z}, {at.x + 300, 0, at.z}, true, true, true, -1, true},
        {"beside the box", {at.x - 90, 0, at.z + 200}, {at.x + 300, 0, at.z + 200}, false, false, false, -1, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CQuadTree> t = tree(c.north, c.south);
        g_pQuadTree = t.get();
        CHLOTestUnit* u = Walker(c.from, c.to);
        ASSERT_NE(u, nullptr);
        u->MoveMode = 2;
        // The two steps are called in the order a walking unit needs: the first records the truck
        // in ObstacleVehicle, and the second plans round whatever was recorded. Beside the box
        // nothing is recorded and the second step changes nothing.
        u->FindBlockingVehicle();
        EXPECT_EQ(u->ObstacleVehicle == truck, c.blocks) << c.what;
        u->DetourAroundVehicle();
        if (c.side >= 0) {
            EXPECT_EQ(u->AvoidanceSide, c.side) << c.what;
            EXPECT_EQ(u->ObstacleVehicle, truck) << c.what;
            // The first corner lies outside the box, on the chosen side.
            EXPECT_GT(std::fabs(u->Destination.x - at.x) + std::fabs(u->Destination.z - at.z), 60.0f) << c.what;
        }
        // With no open way the unit gives up its order altogether: it holds, its move is marked as
        // ended, its route is gone and the truck is forgotten, so it does not try again against
        // the same walls.
        if (c.held) {
            EXPECT_EQ(u->Action, HOLD_POSITION) << c.what;
            EXPECT_EQ(u->MoveEnded, 1) << c.what;
            EXPECT_EQ(u->MoveInfo.GetStatus(), MOVE_HAS_NO_ROUTE) << c.what;
            EXPECT_EQ(u->ObstacleVehicle, nullptr) << c.what;
        }
        if (!c.blocks) {
            EXPECT_EQ(u->AvoidanceSide, 2) << c.what;
        }
        // Each case makes a walker of its own, so the one just tested is switched off and does not
        // stand in the way of the next.
        u->Activate(0);
    }
    // A unit at the box's exact centre is pushed out along the box's +x axis and walks round.
    std::unique_ptr<CQuadTree> open = tree(false, false);
    g_pQuadTree = open.get();
    CHLOTestUnit* inside = Driver(1);
    const FVEC3 centre{at.x, 0, at.z};
    inside->SetPosition(&centre, 1);
    const FVEC3 goal{at.x, 0, at.z + 400.0f};
    inside->MoveInfo.SetDirectRoute(goal);
    inside->StartMoveTo(&goal);
    // The vehicle is recorded by hand, as the unit begins inside the box and not before it. One
    // push of 50 along +x is still within the half size of 60, so a second is needed, and 100 is
    // clear of it.
    inside->ObstacleVehicle = truck;
    inside->DetourAroundVehicle();
    // Pushed out to x +100 (two steps of 50), the line north no longer crosses the box: the unit
    // steers on to its goal and the vehicle is forgotten.
    EXPECT_EQ(inside->ObstacleVehicle, nullptr);
    EXPECT_EQ(inside->AvoidanceSide, 2);
    EXPECT_NEAR(inside->Destination.z, goal.z, 0.01f);
}

// A vehicle that was recorded across a unit's way and has since started moving is passed on the
// side its entry face and its direction of travel fix, with no comparison of the ways; a line that
// enters by a front or back face (-z or +z) picks no side and starts no detour.
TEST_F(VehicleTest, AMovingVehicleIsPassedOnTheSideItsEntryFaceAndTravelFix) {
    WriteBox("DemoTruck", 60.0f, FVEC3{0, 60, 0});
    CHLOVehicle* truck = Vehicle("DemoTruck", FVEC3{0, 1, 0}, 0);
    ASSERT_NE(truck, nullptr);
    FVEC3 at;
    truck->GetPosition(&at);
    struct Case {
        const char* what;
        float speed;
        FVEC3 from, to;
        int32_t side;  // 2: no detour started
        int32_t face;  // the face the detour starts from
    } cases[] = {
        {"forward, entered by -x", 300.0f, {at.x - 200, 0, at.z}, {at.x + 300, 0, at.z}, 1, 2},
        {"forward, entered by +x", 300.0f, {at.x + 200, 0, at.z}, {at.x - 300, 0, at.z}, 0, 3},
        {"backward, entered by -x", -300.0f, {at.x - 200, 0, at.z}, {at.x + 300, 0, at.z}, 0, 2},
        {"backward, entered by +x", -300.0f, {at.x + 200, 0, at.z}, {at.x - 300, 0, at.z}, 1, 3},
        {"forward, entered by -z", 300.0f, {at.x, 0, at.z - 200}, {at.x, 0, at.z + 300}, 2, -1},
    };
    // The sign of the speed decides the side. Going forward, the walker is sent round by the -z
    // face from either flank; going backward, by the +z face. For example, side 1 from face 2
    // steps to face 0, and side 0 from face 3 also steps to face 0.
    for (const Case& c : cases) {
        truck->CurrentSpeed = c.speed;
        ASSERT_EQ(truck->GetSpeed(), c.speed) << c.what;
        CHLOTestUnit* u = Walker(c.from, c.to);
        ASSERT_NE(u, nullptr);
        u->ObstacleVehicle = truck;  // recorded while it stood
        u->DetourAroundVehicle();
        EXPECT_EQ(u->AvoidanceSide, c.side) << c.what;
        // Side 2 means that no detour was started, so there are no faces to check for the line
        // that enters by -z.
        if (c.side != 2) {
            // The first corner is the step from the entry face on the fixed side, and the target
            // is the opposite face.
            EXPECT_EQ(u->CurrentFace, DetourNextFace(c.side, c.face)) << c.what;
            EXPECT_EQ(u->TargetFace, c.face == 2 ? 3 : 2) << c.what;
            EXPECT_GT(std::fabs(u->Destination.x - at.x) + std::fabs(u->Destination.z - at.z), 60.0f) << c.what;
        }
        u->Activate(0);
    }
    // The speed was set by hand for the cases and is put back to 0 before the test ends.
    truck->CurrentSpeed = 0.0f;
}

// A soldier in the driver's seat hands its movement orders to the vehicle; a passenger walks its
// own orders (its route state changes, the vehicle's does not).
class SeatedSoldier : public CHLOGrunt {
public:
    // A soldier that a test can hold as a local, made directly and not through the manager. It is
    // not purged with the others, so whoever seats one must take it out again before it ends.
    SeatedSoldier() : CHLOGrunt(1, 80, 100.0f) {}
};

TEST_F(VehicleTest, ADriversOrderGoesToItsVehicleAPassengersDoesNot) {
    CHLOVehicle* truck = Vehicle("DemoTruck", FVEC3{0, 1, 0}, 0);
    ASSERT_NE(truck, nullptr);
    // The route memory is set up by hand for the truck and both soldiers before any order is
    // given. Without it MoveInfo would have no store for the routes the orders lay.
    truck->MoveInfo.AllocMemory();
    SeatedSoldier driver, passenger;
    driver.MoveInfo.AllocMemory();
    passenger.MoveInfo.AllocMemory();
    driver.SetCanMove(1);
    passenger.SetCanMove(1);
    ASSERT_EQ(truck->TakeSeat(&driver, 0), 1);
    ASSERT_EQ(truck->TakeSeat(&passenger, 1), 1);
    // The soldiers learn their vehicle here by hand. MoveTo needs both halves to decide: the link
    // to the vehicle, and the seat in it that tells a driver from a passenger.
    driver.Vehicle = truck;
    passenger.Vehicle = truck;
    const FVEC3 target{400, 0, 0};
    EXPECT_EQ(driver.MoveTo(&target, 0xFFFF, 0), truck->MoveTo(&target, 0xFFFF, 0));
    EXPECT_EQ(truck->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
    EXPECT_NEAR(truck->MoveInfo.GetDestination().x, 400.0f, 0.01f) << "the vehicle took the order";
    // This is the check that separates the two outcomes. The truck also gets the same order
    // directly above, so its route alone would not show where the driver's order went; the driver
    // having no route does.
    EXPECT_EQ(driver.MoveInfo.GetStatus(), MOVE_HAS_NO_ROUTE) << "the driver's own route untouched";
    const FVEC3 other{-300, 0, 0};
    EXPECT_EQ(passenger.MoveTo(&other, 0xFFFF, 0), 1);
    EXPECT_NEAR(passenger.MoveInfo.GetDestination().x, -300.0f, 0.01f);
    EXPECT_NEAR(truck->MoveInfo.GetDestination().x, 400.0f, 0.01f) << "the passenger's order stays its own";
    // Both soldiers are locals and end before the truck, which is purged in TearDown. The seats
    // are emptied so that the crew array holds no pointer to them by then.
    truck->ClearSeat(0);
    truck->ClearSeat(1);
}

}  // namespace hlovehicletest

namespace hlovehicletest {

TEST_F(VehicleTest, AShotStrikesTheEngineOrTheTurretByThePartItMeetsAndTheHullByItsBearing) {
    CHLOVehicle* tank = Vehicle("DemoTank");
    ASSERT_NE(tank, nullptr);
    FVEC3 rotation;
    tank->GetRotation(&rotation);
    const float heading = rotation.y * kDegreesToRadians;
    // The direction is built from the tank's own yaw, with the sine in x and the cosine in z, so a
    // yaw of 0 points along +z. Its opposite is a shot from the front.
    const FVEC3 fromBehind{std::sin(heading), 0.0f, std::cos(heading)};  // travelling the tank's way
    const FVEC3 fromAhead = Vec3Scale(fromBehind, -1.0f);
    // Bare nodes are enough here, as the zone is chosen from the hash of the part's name. The gun
    // has a name of its own but hangs on the turret, so finding zone 9 for it means that the
    // parents are searched too.
    CEnvObject hull, engine, turret, gun;
    hull.nameHash = CalcHash("HULL");
    engine.nameHash = CalcHash("ENGINE");
    turret.nameHash = CalcHash("TURRET");
    gun.nameHash = CalcHash("GUN");
    gun.parentNode = &turret;
    struct Case {
        const CEnvObject* part;
        const FVEC3* direction;
        int32_t zone;
    };
    for (const Case& c : {Case{nullptr, &fromBehind, 1}, Case{&hull, &fromAhead, 0}, Case{&engine, &fromBehind, 5},
                          Case{&engine, &fromAhead, 4}, Case{&turret, &fromAhead, 8}, Case{&gun, &fromBehind, 9}})
        EXPECT_EQ(tank->ShotZone(c.part, *c.direction), c.zone) << c.zone;
    // A shot at the engine from behind wears the engine down through the rear armour.
    const BaseVehicleStat* base = tank->GetBaseStat();
    const float life = tank->Life;
    // 50 points are left after the rear armour. They go to the engine level and not to the life,
    // and the zone of the hit is remembered as 5, the engine's rear.
    tank->TakeShot(&engine, fromBehind, base->rearArmour + 50.0f, nullptr);
    EXPECT_EQ(tank->LastHitZone, 5);
    EXPECT_GT(tank->DamageLevels[0], 0);
    EXPECT_EQ(tank->Life, life) << "an engine not yet destroyed passes nothing on";
    // The hull from ahead would be zone 0, so LastHitZone still being 5 shows that the NaN damage
    // was turned away before the zone was stored.
    tank->TakeShot(&hull, fromAhead, std::nanf(""), nullptr);
    EXPECT_EQ(tank->LastHitZone, 5) << "a damage that is not a number is no hit";
}

TEST_F(VehicleTest, TheGunsTriggerIsPulledOnlyWhileTheTargetIsInViewAndTheGunIsReady) {
    CHLOVehicle* tank = Vehicle("DemoTank");
    ASSERT_NE(tank, nullptr);
    auto* gun = AsWeapon(tank->GetWeapon(0));
    ASSERT_NE(gun, nullptr);
    CHLOTestUnit* target = Driver();
    struct Case {
        bool target;
        int32_t fireMode;
        uint32_t usedFlag;
        bool intervalOver;
        uint32_t pressed;  // the trigger afterwards
        const char* what;
    };
    // Fire mode 4 goes on firing with the used flag set, while in mode 1 that flag means the one
    // shot has gone and the trigger is let go. Mode 256 with the flag clear may still fire. An
    // interval not yet over releases the trigger in any case, here shown with mode 4.
    for (const Case& c : {Case{true, 4, 1, true, 1, "automatic, ready"}, Case{true, 4, 0, false, 0, "between two shots"},
                          Case{true, 1, 1, true, 0, "a single shot already fired"},
                          Case{true, 256, 0, true, 1, "a single shot not yet fired"},
                          Case{false, 4, 0, true, 0, "no target"}}) {
        tank->SetPrimaryTarget(c.target ? target : nullptr);
        gun->fireMode = c.fireMode;
        gun->usedFlag = c.usedFlag;
        gun->triggerPressed = 0;
        // The time is unsigned, so taking 100000 from a small clock value wraps round. The
        // difference to the present time is still 100000, which is all that an unsigned
        // subtraction of the two looks at.
        gun->lastUseTime = GameMilliseconds() - (c.intervalOver ? 100000u : 0u);
        const int32_t attacked = target->AttackedByCount;
        tank->UpdateTargeting(gun);
        EXPECT_EQ(gun->triggerPressed, c.pressed) << c.what;
        // Letting the trigger go also clears the used flag, which is what allows a single-shot gun
        // to fire again at the next pull.
        if (c.pressed == 0) {
            EXPECT_EQ(gun->usedFlag, 0u) << c.what;
        }
        // The target is told of the attack on each update while it is the target, whether or not
        // the gun may fire at that moment. Without a target its count stays as it was.
        EXPECT_EQ(target->AttackedByCount, attacked + (c.target ? 1 : 0)) << c.what;
    }
}

TEST_F(VehicleTest, StoppingAtADeadTargetKeepsTheTriggerWhileALiveOneGetsALastRound) {
    CHLOVehicle* tank = Vehicle("DemoTank");
    ASSERT_NE(tank, nullptr);
    auto* gun = AsWeapon(tank->GetWeapon(0));
    ASSERT_NE(gun, nullptr);
    CHLOTestUnit* target = Driver();
    target->Life = 0.0f;
    // The state of a gun in action is set by hand: the target, the weapon's index and a pulled
    // trigger. StopFiring must clear the first two in either case, but what it does with the
    // trigger depends on the target's life.
    tank->FireTarget = target;
    tank->FireWeaponIndex = 0;
    gun->triggerPressed = 1;
    tank->StopFiring();
    EXPECT_EQ(gun->triggerPressed, 1u) << "left as it was";
    EXPECT_EQ(tank->FireTarget, nullptr);
    EXPECT_EQ(tank->FireWeaponIndex, -1);
    EXPECT_EQ(tank->GunShotsFired, 0u);
    // At a living target: one last round, then the trigger is let go.
    target->Life = 50.0f;
    tank->FireTarget = target;
    tank->FireWeaponIndex = 0;
    gun->triggerPressed = 0;
    tank->StopFiring();
    EXPECT_EQ(tank->GunShotsFired, 1u);
    EXPECT_EQ(gun->triggerPressed, 0u);
    EXPECT_EQ(gun->usedFlag, 0u);
    // With no target at all nothing is fired into the air.
    tank->FireWeaponIndex = 0;
    tank->StopFiring();
    EXPECT_EQ(tank->GunShotsFired, 1u);
    // Only the gun classes a vehicle fires, and only with the trigger pulled.
    gun->triggerPressed = 0;
    EXPECT_EQ(tank->FireWeapon(gun, nullptr), 0);
    EXPECT_EQ(tank->GetFlyingGunIndex(), 255) << "a ground vehicle has no flying gun";
}

}  // namespace hlovehicletest
