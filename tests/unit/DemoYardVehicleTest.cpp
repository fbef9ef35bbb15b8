// A car and a motorbike on the demo level's yard as the build makes it (bin/data/Demo.env and its
// octrees): the uneven landscape tile carries them through the real world queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Core/MemTrack.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/WheeledDynObject.h"
#include "platform/os/Os.h"
#include "tests/unit/DemoYardSupport.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tests/unit/VehicleRecordSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace demoyardtest {

class DemoYardVehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(demoyard::DataFolder() + "/Demo.env") ||
            !std::filesystem::exists(demoyard::DataFolder() + "/Demo.OCT"))
            GTEST_SKIP() << "the demo level is not built (target demo_level)";
        folder_ = std::filesystem::current_path();
        MEM_OWNER("DemoYardVehicleTest", "SetUp");
        ASSERT_TRUE(demoyard::LoadDemoYard(world_, yard_));
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
        for (CEnvInstance* i : {&main_, &wheels_[0], &wheels_[1], &wheels_[2], &wheels_[3]}) {
            yard_->AddChild(i);
        }
    }
    void TearDown() override {
        car_.reset();
        bike_.reset();
        for (CEnvInstance* i : {&main_, &wheels_[0], &wheels_[1], &wheels_[2], &wheels_[3]}) {
            i->Detach();
        }
        level_.reset();
        world_.reset();
        if (!folder_.empty()) std::filesystem::current_path(folder_);
    }
    void Run(float seconds) { level_->Step(static_cast<int>(seconds * 50.0f + 0.5f)); }
    // A ridden car of the demo record at (x, z) on the vehicle apron, turned by yaw degrees, settled
    // onto its wheels.
    void PlaceCarOnApron(float x, float z, float yaw) {
        CEnvInstance* const slots[4] = {&wheels_[0], &wheels_[1], &wheels_[2], &wheels_[3]};
        record_ = vehiclerecords::DemoCarRecord(slots);
        car_ = std::make_unique<CWheeledDynObject>();
        car_->Init(FVEC3{x, kApronTop + 20.0f, z}, FVEC3{0, yaw, 0}, &main_, *record_, 1);
        level_->Manager().AddObject(car_.get());
        car_->SetRidden(1);
        Run(1.0f);
    }
    plat::PhysVec3 CarAt() const { return plat::PhysBodyGetPosition(car_->GetChassisBody()); }
    float CarSpeed() const {
        const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(car_->GetChassisBody());
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    // The chassis's up axis (its second row).
    FVEC3 CarUp() const {
        float m[16];
        plat::PhysBodyGetTransform(car_->GetChassisBody(), m);
        return FVEC3{m[4], m[5], m[6]};
    }
    static constexpr float kApronTop = 45.0f;  // the vehicle apron's top (make_demo_world.py)
    static constexpr float kLaneX = 470.0f;    // the middle of its lane

    static FVEC3 Heading(const plat::PhysBody* body) {
        float m[16];
        plat::PhysBodyGetTransform(body, m);
        return FVEC3{m[0], m[1], m[2]};
    }
    static float Along(const plat::PhysVec3& from, const plat::PhysVec3& to, const FVEC3& heading) {
        return (to.x - from.x) * heading.x + (to.z - from.z) * heading.z;
    }

    std::filesystem::path folder_;
    std::unique_ptr<CLevelWorld> world_;
    CEnvInstance* yard_ = nullptr;
    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    CEnvInstance main_;
    CEnvInstance wheels_[4];
    std::unique_ptr<CWheeledDynObject> car_;
    std::unique_ptr<CBikeDynObject> bike_;
    std::unique_ptr<CDynDataRecord> record_;
};

TEST_F(DemoYardVehicleTest, ACarDrivesForwardAndBackOnTheYardsGround) {
    CEnvInstance* const slots[4] = {&wheels_[0], &wheels_[1], &wheels_[2], &wheels_[3]};
    const auto r = vehiclerecords::DemoCarRecord(slots);
    car_ = std::make_unique<CWheeledDynObject>();
    car_->Init(FVEC3{-200, 60, -700}, FVEC3{}, &main_, *r, 1);
    level_->Manager().AddObject(car_.get());
    car_->SetRidden(1);
    Run(1.0f);  // onto the ground
    const plat::PhysVec3 start = plat::PhysBodyGetPosition(car_->GetChassisBody());
    const FVEC3 heading = Heading(car_->GetChassisBody());
    car_->SetThrottle(1.0f);
    Run(3.0f);
    const plat::PhysVec3 after = plat::PhysBodyGetPosition(car_->GetChassisBody());
    EXPECT_GT(Along(start, after, heading), 2.0f);
    EXPECT_LT(after.y - start.y, 1.0f) << "on its wheels, not thrown up";
    // Full reverse brings it to a stop, then drives it back.
    car_->SetThrottle(-1.0f);
    float furthest = Along(start, after, heading);
    for (int tenth = 0; tenth < 60; ++tenth) {
        Run(0.1f);
        furthest = std::max(furthest, Along(start, plat::PhysBodyGetPosition(car_->GetChassisBody()), heading));
    }
    const plat::PhysVec3 back = plat::PhysBodyGetPosition(car_->GetChassisBody());
    EXPECT_LT(Along(start, back, heading), furthest - 2.0f);
}

TEST_F(DemoYardVehicleTest, ARiddenMotorbikeRidesUprightOverTheYard) {
    CEnvInstance* const slots[2] = {&wheels_[0], &wheels_[1]};
    const auto r = vehiclerecords::DemoBikeRecord(slots);
    bike_ = std::make_unique<CBikeDynObject>();
    // East of the ledge's terrace, whose edge would stop a ride northwards further west.
    ASSERT_TRUE(bike_->Init(FVEC3{200, 60, -800}, FVEC3{}, &main_, *r, 1));
    level_->Manager().AddObject(bike_.get());
    bike_->SetRidden(1);
    bike_->SetRider(1);
    bike_->sweepMask = 0x71;
    Run(0.5f);
    const plat::PhysVec3 start = plat::PhysBodyGetPosition(bike_->GetBody());
    float lowestUp = 1.0f;
    for (int i = 0; i < 100; ++i) {
        bike_->SetSteering(0.0f, 0);
        bike_->SetThrottle(8.0f / 14.0f);
        Run(0.02f);
        float m[16];
        plat::PhysBodyGetTransform(bike_->GetBody(), m);
        lowestUp = std::min(lowestUp, m[5]);
    }
    const plat::PhysVec3 after = plat::PhysBodyGetPosition(bike_->GetBody());
    EXPECT_GT(after.z - start.z, 8.0f) << "2 s toward 8 m/s";
    EXPECT_GT(lowestUp, 0.9f);
    EXPECT_GT(after.y, -1.0f) << "still on the yard";
}

// The vehicle apron's pieces where vertical casts find them: the level apron, the ramp and the
// slope at their angles, the deck, the wall, the fence and the train track's bed, sleepers and
// rails (make_demo_world.py's layout).
TEST_F(DemoYardVehicleTest, TheVehicleApronHoldsItsPiecesAtTheirHeightsAndAngles) {
    CEnvironment& env = world_->GetEnvironment();
    struct Top {
        const char* instance;
        float x, z, y;
    };
    const Top tops[] = {{"VehicleApron", 470, 0, kApronTop},   {"VehicleApron", 900, -150, kApronTop},
                        {"VehicleApron", 400, 800, kApronTop}, {"VehicleDeck", 750, 650, 194},
                        {"VehicleWall", 935, 250, 194},        {"VehicleFence_1", 750, 700, 293},
                        {"TrackBed", 250, 0, kApronTop},       {"TrackSleeper_0", 285, -165, 49},
                        {"TrackRailW", 225, 100, 59},          {"TrackRailE", 345, 900, 59},
                        {"TrackBed", 285, 930, kApronTop}};
    for (const Top& t : tops) {
        _HITINFO hit;
        ASSERT_EQ(env.CastVerticalRay(t.x, t.z, hit), 1) << t.instance;
        EXPECT_EQ(hit.instance, env.FindInstance(t.instance)) << t.instance << " at " << t.x << " " << t.z;
        EXPECT_NEAR(hit.hitPoint.y, t.y, 0.05f) << t.instance;
    }
    struct Incline {
        const char* instance;
        float z0, z1, degrees;  // rising northwards for a positive angle
    };
    const Incline inclines[] = {{"VehicleRamp", 350, 500, 30}, {"VehicleSlope", 790, 860, -50}};
    for (const Incline& i : inclines) {
        _HITINFO low, high;
        ASSERT_EQ(env.CastVerticalRay(750, i.z0, low), 1);
        ASSERT_EQ(env.CastVerticalRay(750, i.z1, high), 1);
        EXPECT_EQ(low.instance, env.FindInstance(i.instance));
        EXPECT_EQ(high.instance, env.FindInstance(i.instance));
        const float degrees = std::atan2(high.hitPoint.y - low.hitPoint.y, i.z1 - i.z0) * 57.29578f;
        EXPECT_NEAR(degrees, i.degrees, 0.2f) << i.instance;
    }
    // The ramp starts level with the apron and ends level with the deck.
    _HITINFO foot, crest;
    ASSERT_EQ(env.CastVerticalRay(750, 301, foot), 1);
    ASSERT_EQ(env.CastVerticalRay(750, 558, crest), 1);
    EXPECT_NEAR(foot.hitPoint.y, kApronTop, 1.5f);
    EXPECT_NEAR(crest.hitPoint.y, 194.0f, 1.5f);
}

// Full throttle for 3 s on the yard's ground is the test above; the apron's lane is too short to
// stop from that speed, so the car stops here from 2 s of full throttle.
TEST_F(DemoYardVehicleTest, ReleasedThrottleStopsItOnTheLevelApron) {
    PlaceCarOnApron(kLaneX, 50, 0);
    const plat::PhysVec3 start = CarAt();
    car_->SetThrottle(1.0f);
    Run(2.0f);
    ASSERT_GT(CarSpeed(), 2.0f);
    car_->SetThrottle(0.0f);
    float stoppedAfter = -1.0f;
    for (int tenth = 1; tenth <= 100 && stoppedAfter < 0.0f; ++tenth) {
        Run(0.1f);
        if (CarSpeed() < 0.05f) stoppedAfter = tenth * 0.1f;
    }
    EXPECT_GT(stoppedAfter, 0.0f) << "still rolling 10 s after the throttle was released";
    EXPECT_NEAR(CarAt().y, start.y, 0.05f) << "on the apron, on its wheels";
    EXPECT_LT(CarAt().z, 7.5f) << "short of the apron's north edge";
    EXPECT_GT(CarUp().y, 0.98f);
}

TEST_F(DemoYardVehicleTest, OnTheApronFullReverseDrivesItBackward) {
    PlaceCarOnApron(kLaneX, 550, 0);
    const plat::PhysVec3 start = CarAt();
    const FVEC3 heading = Heading(car_->GetChassisBody());
    car_->SetThrottle(-1.0f);
    Run(3.0f);
    EXPECT_LT(Along(start, CarAt(), heading), -1.0f);
    EXPECT_GT(CarUp().y, 0.97f);
}

// Positive steering turns the front wheels, and so the car, about +up. It runs north along the
// lane, whose 2 m beside the car leave room for a short turn either way.
class DemoYardSteerTest : public DemoYardVehicleTest, public ::testing::WithParamInterface<float> {};

TEST_P(DemoYardSteerTest, FullSteerAtSpeedTurnsItTowardTheSteeredSide) {
    const float steer = GetParam();
    PlaceCarOnApron(kLaneX + 10.0f, 50, 0);
    car_->SetThrottle(1.0f);
    Run(0.7f);
    ASSERT_GT(CarSpeed(), 1.0f);
    const plat::PhysVec3 before = CarAt();
    const FVEC3 heading = Heading(car_->GetChassisBody());
    car_->SetSteering(steer);
    Run(0.8f);
    const FVEC3 now = Heading(car_->GetChassisBody());
    const float turnedAboutUp = heading.z * now.x - heading.x * now.z;
    EXPECT_GT(turnedAboutUp * steer, 0.03f) << "its heading turned that way";
    const FVEC3 side{heading.z, 0.0f, -heading.x};  // up x heading: where +steering turns
    const plat::PhysVec3 after = CarAt();
    EXPECT_GT(((after.x - before.x) * side.x + (after.z - before.z) * side.z) * steer, 0.03f)
        << "and it drifted to that side";
    EXPECT_NEAR(after.y, before.y, 0.05f) << "on the apron";
}

INSTANTIATE_TEST_SUITE_P(BothWays, DemoYardSteerTest, ::testing::Values(1.0f, -1.0f));

TEST_F(DemoYardVehicleTest, FullThrottleClimbsTheRampOntoTheDeckUpright) {
    PlaceCarOnApron(750, 50, 0);
    car_->SetThrottle(1.0f);
    float lowestUp = 1.0f, largestRoll = 0.0f;
    bool onDeck = false;
    for (int tenth = 0; tenth < 80 && !onDeck; ++tenth) {
        Run(0.1f);
        const FVEC3 up = CarUp();
        lowestUp = std::min(lowestUp, up.y);
        largestRoll = std::max(largestRoll, std::fabs(up.x));
        onDeck = CarAt().z > 5.8f && CarAt().y > 1.9f && up.y > 0.97f;
    }
    EXPECT_TRUE(onDeck) << "reached " << CarAt().y << " at z " << CarAt().z;
    EXPECT_GT(lowestUp, 0.8f) << "never pitched much past the ramp's 30 degrees";
    EXPECT_LT(largestRoll, 0.15f) << "nor rolled";
}

// The save writer's and reader's round trip in mid-climb, where the car is tilted and moving.
TEST_F(DemoYardVehicleTest, ASaveRoundTripOnTheRampPutsItBack) {
    PlaceCarOnApron(750, 50, 0);
    car_->SetThrottle(1.0f);
    for (int tenth = 0; tenth < 60 && CarAt().z < 4.0f; ++tenth) Run(0.1f);
    ASSERT_LT(CarUp().z, -0.3f) << "on the ramp, its nose up";
    const plat::PhysVec3 at = CarAt();
    const plat::PhysQuat q0 = plat::PhysBodyGetQuaternion(car_->GetChassisBody());
    plat::PhysVec3 wheelsAt[4];
    for (int i = 0; i < 4; ++i) wheelsAt[i] = plat::PhysBodyGetPosition(car_->GetWheel(i).body);
    const float speed = CarSpeed();

    float w, x, y, z, drive;
    FVEC3 linear, angular;
    car_->GetOrientation(w, x, y, z);
    const int awake = car_->IsAwake();
    car_->GetMotion(linear, angular, drive);
    car_->SetMotion(linear, angular, drive);
    car_->SetOrientation(w, x, y, z);
    car_->Freeze(awake);

    const plat::PhysVec3 back = CarAt();
    EXPECT_NEAR(back.x, at.x, 0.001f);
    EXPECT_NEAR(back.y, at.y, 0.001f);
    EXPECT_NEAR(back.z, at.z, 0.001f);
    const plat::PhysQuat q1 = plat::PhysBodyGetQuaternion(car_->GetChassisBody());
    const float dot = std::fabs(q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z);
    EXPECT_LT(2.0f * std::acos(std::min(1.0f, dot)) * 57.29578f, 0.5f);
    for (int i = 0; i < 4; ++i) {
        const plat::PhysVec3 p = plat::PhysBodyGetPosition(car_->GetWheel(i).body);
        EXPECT_LT(std::hypot(p.x - wheelsAt[i].x, p.y - wheelsAt[i].y, p.z - wheelsAt[i].z), 0.001f) << i;
    }
    EXPECT_EQ(car_->IsAwake(), awake);
    EXPECT_NEAR(CarSpeed(), speed, 0.01f * speed);
}

}  // namespace demoyardtest
