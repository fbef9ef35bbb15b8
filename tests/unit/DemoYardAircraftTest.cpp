// The taxiing plane and the helicopter of the demo data (bin/data/Dynamics) in the demo level's
// yard: the plane rolls forward under thrust over the uneven ground and turns toward the steered
// side; the helicopter takes off, flies a turn and hovers over the yard, its downwash ray finding
// the ground below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/MemTrack.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/HeliDynObject.h"
#include "media/anim/NodeOverrideList.h"
#include "tests/unit/DemoYardSupport.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace demoyardaircrafttest {

class DemoYardAircraftTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(demoyard::DataFolder() + "/Demo.env") ||
            !std::filesystem::exists(demoyard::DataFolder() + "/Dynamics/DemoTaxiPlane.dyn") ||
            !std::filesystem::exists(demoyard::DataFolder() + "/Dynamics/DemoHeli.dyn"))
            GTEST_SKIP() << "the demo level or its vehicles are not built";
        folder_ = std::filesystem::current_path();
        MEM_OWNER("DemoYardAircraftTest", "SetUp");
        ASSERT_TRUE(demoyard::LoadDemoYard(world_, yard_));
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
    }
    void TearDown() override {
        RemoveVehicles();
        level_.reset();
        world_.reset();
        if (!folder_.empty()) std::filesystem::current_path(folder_);
    }
    void RemoveVehicles() {
        if (plane_ != nullptr) level_->Manager().RemoveObject(plane_.get());
        if (heli_ != nullptr) level_->Manager().RemoveObject(heli_.get());
        plane_.reset();
        heli_.reset();
        if (yard_ != nullptr) vehicle_.Release();
        overrides_ = CNodeOverrideList();
    }
    std::unique_ptr<CDynDataRecord> Record(const char* name, int kind, const FVEC3& at) {
        return vehicle_.Record(yard_, name, kind, at);
    }
    void Run(float seconds) { level_->Step(static_cast<int>(seconds * 50.0f + 0.5f)); }
    // The height of whatever stands under (x, z): the yard's ground or a piece on it.
    float FloorAt(float x, float z) {
        _HITINFO hit;
        return world_->GetEnvironment().CastVerticalRay(x, z, hit) == 1 ? hit.hitPoint.y : -1.0e9f;
    }

    // The taxiing plane facing north at (x, z) on the yard, settled onto its wheels. Its set-up
    // turns by 90 minus the yaw, so a yaw of 180 faces +z.
    void PlacePlane(float x, float z) {
        const FVEC3 at{x, FloorAt(x, z) + 60.0f, z};
        record_ = Record("DemoTaxiPlane", DYN_DRIVABLEPLANE, at);
        ASSERT_NE(record_, nullptr);
        plane_ = std::make_unique<CDrivablePlaneDynObject>();
        ASSERT_TRUE(plane_->SetUp(at, FVEC3{0, 180, 0}, &vehicle_.main, *record_, &vehicle_.main, &overrides_,
                                  overrides_.Add()));
        level_->Manager().AddObject(plane_.get());
        Run(1.0f);
    }
    FVEC3 PlaneHeading() const {
        float m[16];
        plat::PhysBodyGetTransform(plane_->GetBody(), m);
        return FVEC3{m[0], m[1], m[2]};
    }
    plat::PhysVec3 PlaneAt() const { return plat::PhysBodyGetPosition(plane_->GetBody()); }
    // Every wheel sphere's centre is above the floor under it (on a slope its lowest point may be
    // below the floor under its centre, where a fall through would put the whole sphere).
    ::testing::AssertionResult WheelsOnTheFloor() {
        for (int i = 0; i < plane_->WheelCount(); ++i) {
            const CDrivablePlaneDynObject::Wheel& w = plane_->GetWheel(i);
            float m[16];
            plat::PhysModelGetTransform(w.model.GetModel(), m);
            const float x = m[12] * 100.0f, y = m[13] * 100.0f, z = m[14] * 100.0f;
            const float floor = FloorAt(x, z);
            if (y < floor)
                return ::testing::AssertionFailure() << "wheel " << i << " at " << y << " under the floor " << floor;
        }
        return ::testing::AssertionSuccess();
    }

    std::filesystem::path folder_;
    std::unique_ptr<CLevelWorld> world_;
    CEnvInstance* yard_ = nullptr;
    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    demoyard::VehicleInstances vehicle_;
    CNodeOverrideList overrides_;
    std::unique_ptr<CDynDataRecord> record_;
    std::unique_ptr<CDrivablePlaneDynObject> plane_;
    std::unique_ptr<CHeliDynObject> heli_;
};

// In the open middle of the yard (its 9 m wings clear of the crate field and the terrace): full
// throttle rolls the plane forward along its heading on its wheels; then the same run goes on with
// full steering either way or none, and each steered run ends turned toward its side of the
// straight run's heading (positive about +up), since the uneven ground turns it by itself.
TEST_F(DemoYardAircraftTest, TheTaxiingPlaneRollsForwardUnderThrustAndTurns) {
    const float steering[3] = {0.0f, 1.0f, -1.0f};
    float turned[3] = {};  // radians about +up after the steered part of each run
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(steering[run]);
        PlacePlane(-50.0f, -150.0f);
        ASSERT_NE(plane_, nullptr);
        const plat::PhysVec3 start = PlaneAt();
        const FVEC3 heading = PlaneHeading();
        ASSERT_GT(heading.z, 0.95f) << "facing north";
        ASSERT_TRUE(WheelsOnTheFloor());
        plane_->SetThrottle(1.0f);
        float lowestUp = 1.0f;
        for (int tenth = 0; tenth < 35; ++tenth) {
            if (tenth == 15) plane_->SetSteering(steering[run]);
            Run(0.1f);
            float m[16];
            plat::PhysBodyGetTransform(plane_->GetBody(), m);
            lowestUp = std::min(lowestUp, m[5]);
            ASSERT_TRUE(WheelsOnTheFloor()) << "after " << (tenth + 1) * 0.1f << " s";
            if (tenth == 14) {
                const plat::PhysVec3 rolled = PlaneAt();
                const float along = (rolled.x - start.x) * heading.x + (rolled.z - start.z) * heading.z;
                EXPECT_GT(along, 1.0f) << "rolled forward";
                EXPECT_GT(plane_->GetTaxiSpeed(), 9.0f) << "the taxi speed follows the throttle";
            }
        }
        EXPECT_GT(lowestUp, 0.9f) << "on its wheels";
        const FVEC3 now = PlaneHeading();
        turned[run] = std::atan2(heading.z * now.x - heading.x * now.z, heading.x * now.x + heading.z * now.z);
        RemoveVehicles();
    }
    constexpr float kTurned = 0.2f;  // radians beyond the straight run's heading
    EXPECT_GT(turned[1] - turned[0], kTurned) << "steering 1 turns it about +up";
    EXPECT_LT(turned[2] - turned[0], -kTurned) << "steering -1 the other way";
}

// From the open middle of the yard: the helicopter climbs, flies ahead turning (banked with its
// speed), then hovers level; its instance follows it between the yard's pieces, and the downwash
// ray finds the floor below it (a countdown of height / 4000 s, not the 1 s of a miss).
TEST_F(DemoYardAircraftTest, TheHelicopterClimbsTurnsAndHoversOverTheYard) {
    const FVEC3 at{-50.0f, FloorAt(-50.0f, 300.0f), 300.0f};
    record_ = Record("DemoHeli", DYN_HELI, at);
    ASSERT_NE(record_, nullptr);
    heli_ = std::make_unique<CHeliDynObject>();
    const int entry = overrides_.Add();
    overrides_.Add();
    heli_->SetUp(at, FVEC3{}, &vehicle_.main, *record_, &overrides_, entry, entry + 1);
    level_->Manager().AddObject(heli_.get());
    float lowestClearance = 1.0e9f;
    const auto fly = [&](float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 50.0f + 0.5f); ++frame) {
            Run(0.02f);
            const FVEC3& p = heli_->GetPosition();
            lowestClearance = std::min(lowestClearance, p.y - FloorAt(p.x, p.z));
        }
    };

    heli_->SetClimb(1.0f, 0);
    fly(1.5f);
    EXPECT_GT(heli_->GetPosition().y - at.y, 400.0f) << "climbed";
    heli_->SetClimb(0.0f, 0);
    heli_->SetSpeed(0.2f, 0);
    heli_->SetTurn(0.5f);
    fly(2.0f);
    EXPECT_NEAR(heli_->GetAngles().y, 90.0f, 5.0f) << "turned at 45 degrees a second";
    EXPECT_GT(std::fabs(heli_->GetBank()), 3.0f) << "banked while flying";
    const FVEC3 flown = heli_->GetPosition();
    EXPECT_GT(std::hypot(flown.x - at.x, flown.z - at.z), 400.0f) << "flew ahead";

    heli_->SetSpeed(0.0f, 0);
    heli_->SetTurn(0.0f);
    fly(2.0f);
    const FVEC3 settled = heli_->GetPosition();
    const float yaw = heli_->GetAngles().y;
    fly(1.0f);
    const FVEC3& hovering = heli_->GetPosition();
    EXPECT_LT(std::hypot(hovering.x - settled.x, hovering.y - settled.y, hovering.z - settled.z), 0.5f) << "hovers";
    EXPECT_FLOAT_EQ(heli_->GetAngles().y, yaw) << "without turning";
    EXPECT_NEAR(heli_->GetBank(), 0.0f, 0.5f) << "level";
    EXPECT_GT(lowestClearance, -1.0f) << "never below the floor";
    const float height = hovering.y - FloorAt(hovering.x, hovering.z);
    EXPECT_GT(height, 400.0f);
    EXPECT_LE(heli_->GetDownwashCountdown(), height / 4000.0f + 0.001f) << "the downwash ray found the floor";
    const FVEC3 shown = heli_->GetShownPosition();
    FVEC3 placed;
    vehicle_.main.GetPosition(placed);
    EXPECT_LT(std::hypot(placed.x - shown.x, placed.y - shown.y, placed.z - shown.z), 0.01f)
        << "the instance takes the shown position";
    // The wobble moves the shown position by at most 50, 90 and 50 along x, y and z.
    EXPECT_LE(std::fabs(shown.x - hovering.x), 50.01f) << "within the wobble of the position";
    EXPECT_LE(std::fabs(shown.y - hovering.y), 90.01f) << "within the wobble of the position";
    EXPECT_LE(std::fabs(shown.z - hovering.z), 50.01f) << "within the wobble of the position";
}

}  // namespace demoyardaircrafttest
