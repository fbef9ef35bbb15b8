// A car and a motorbike on the demo level's yard as the build makes it (bin/data/Demo.env and its
// octrees): the uneven landscape tile carries them through the real world queries.
#include <gtest/gtest.h>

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
    car_->SetThrottle(-1.0f);
    Run(4.0f);
    const plat::PhysVec3 back = plat::PhysBodyGetPosition(car_->GetChassisBody());
    EXPECT_LT(Along(after, back, heading), -1.0f);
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

}  // namespace demoyardtest
