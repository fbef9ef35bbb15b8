// The half-track and the train of the demo data (bin/data/Dynamics) on the demo level's vehicle
// apron, with the world's triangles under their wheels: the half-track drives and turns on its
// steered front wheels in the apron's open south part, the train runs along the yard's track under
// throttle, keeps its heading exactly while locked and stops on the rails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/MemTrack.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "tests/unit/DemoYardSupport.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"

namespace demoyardtracktraintest {

class DemoYardTrackTrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(demoyard::DataFolder() + "/Demo.env") ||
            !std::filesystem::exists(demoyard::DataFolder() + "/Dynamics/DemoHalfTrack.dyn") ||
            !std::filesystem::exists(demoyard::DataFolder() + "/Dynamics/DemoTrain.dyn"))
            GTEST_SKIP() << "the demo level or its vehicles are not built";
        folder_ = std::filesystem::current_path();
        MEM_OWNER("DemoYardTrackTrainTest", "SetUp");
        ASSERT_TRUE(demoyard::LoadDemoYard(world_, yard_));
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
    }
    void TearDown() override {
        halfTrack_.reset();
        train_.reset();
        if (yard_ != nullptr) vehicle_.Release();
        level_.reset();
        world_.reset();
        if (!folder_.empty()) std::filesystem::current_path(folder_);
    }
    std::unique_ptr<CDynDataRecord> Record(const char* name, int kind, const FVEC3& at) {
        return vehicle_.Record(yard_, name, kind, at);
    }
    void Run(float seconds) { level_->Step(static_cast<int>(seconds * 50.0f + 0.5f)); }

    static plat::PhysVec3 At(const plat::PhysBody* body) { return plat::PhysBodyGetPosition(body); }
    static FVEC3 Row(const plat::PhysBody* body, int row) {
        float m[16];
        plat::PhysBodyGetTransform(body, m);
        return FVEC3{m[row * 4], m[row * 4 + 1], m[row * 4 + 2]};
    }
    static float Along(const plat::PhysVec3& from, const plat::PhysVec3& to, const FVEC3& direction) {
        return (to.x - from.x) * direction.x + (to.z - from.z) * direction.z;
    }
    static float Speed(const plat::PhysBody* body) {
        const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(body);
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }

    static constexpr float kApronTop = 0.45f;  // metres (make_demo_world.py)
    static constexpr float kTrackX = 2.85f;    // the track's middle and its rails' tops
    static constexpr float kRailTop = 0.59f;
    static constexpr float kRailsNorth = 9.4f;
    // The locomotive's body height on its wheels on the rails (on the bed it would be 0.14 lower).
    static constexpr float kOnRails = kRailTop - 0.05f;

    std::filesystem::path folder_;
    std::unique_ptr<CLevelWorld> world_;
    CEnvInstance* yard_ = nullptr;
    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    demoyard::VehicleInstances vehicle_;
    std::unique_ptr<CHalfTrackDynObject> halfTrack_;
    std::unique_ptr<CTrainDynObject> train_;
};

// Full drive, heading east across the apron's open south part (between the ramp's foot and the
// fence, short of the wall): no steering keeps the heading, either full steering turns it, and
// carries the half-track, toward that side (positive about +up, as the car's).
TEST_F(DemoYardTrackTrainTest, TheHalfTrackDrivesAndTurnsByItsFrontWheels) {
    for (const float steer : {0.0f, 1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        auto record = Record("DemoHalfTrack", DYN_HALFTRACK, FVEC3{560, 60, 100});
        ASSERT_NE(record, nullptr);
        halfTrack_ = std::make_unique<CHalfTrackDynObject>();
        ASSERT_TRUE(halfTrack_->SetUp(FVEC3{560, 60, 100}, FVEC3{0, 90, 0}, &vehicle_.main, *record));
        level_->Manager().AddObject(halfTrack_.get());
        Run(1.0f);
        const plat::PhysBody* body = halfTrack_->GetBody();
        const plat::PhysVec3 start = At(body);
        ASSERT_NEAR(start.y, kApronTop - 0.04f, 0.02f) << "on its wheels on the apron";
        const FVEC3 heading = Row(body, 0);
        ASSERT_GT(heading.x, 0.99f);
        halfTrack_->SetDriveDemand(1.0f);
        halfTrack_->SetSteering(steer);
        Run(1.0f);
        const plat::PhysVec3 after = At(body);
        const FVEC3 now = Row(body, 0);
        EXPECT_GT(Along(start, after, heading), 0.8f) << "driven forward";
        EXPECT_GT(Speed(body), 1.0f);
        const float turnedAboutUp = heading.z * now.x - heading.x * now.z;
        const FVEC3 side{heading.z, 0.0f, -heading.x};
        if (steer == 0.0f) {
            EXPECT_LT(std::fabs(turnedAboutUp), 0.01f) << "straight on";
        } else {
            EXPECT_GT(turnedAboutUp * steer, 0.02f) << "its heading turned that way";
            EXPECT_GT(Along(start, after, side) * steer, 0.03f) << "and it moved to that side";
        }
        EXPECT_GT(Row(body, 1).y, 0.98f) << "upright";
        EXPECT_NEAR(after.y, start.y, 0.05f) << "on the apron";
        level_->Manager().RemoveObject(halfTrack_.get());
        halfTrack_.reset();
        vehicle_.Release();
    }
}

// Throttle 1 northwards along the track, then locked for the rest of the run, then released: the
// wheels stay on the rails, the locked train keeps its orientation exactly and it stops short of
// the rails' north ends.
TEST_F(DemoYardTrackTrainTest, TheTrainRunsAlongTheTrackAndLockedKeepsItsHeading) {
    const FVEC3 at{kTrackX * 100.0f, 80, 150};
    auto record = Record("DemoTrain", DYN_TRAIN, at);
    ASSERT_NE(record, nullptr);
    train_ = std::make_unique<CTrainDynObject>();
    ASSERT_TRUE(train_->SetUp(at, FVEC3{}, &vehicle_.main, *record, 1));
    level_->Manager().AddObject(train_.get());
    Run(1.0f);
    const plat::PhysBody* body = train_->GetBody();
    const plat::PhysVec3 start = At(body);
    ASSERT_NEAR(start.y, kOnRails, 0.025f) << "on its wheels on the rails, not on the bed";
    const FVEC3 heading = Row(body, 0);
    ASSERT_GT(heading.z, 0.999f) << "along the track";
    train_->SetThrottle(1.0f);
    Run(1.5f);
    const plat::PhysVec3 running = At(body);
    EXPECT_GT(Along(start, running, heading), 1.0f);
    EXPECT_GT(Speed(body), 1.0f);
    EXPECT_NEAR(running.x, kTrackX, 0.01f) << "straight along the track";
    EXPECT_NEAR(running.y, kOnRails, 0.025f) << "on the rails";

    // Each frame's update puts the locked orientation back; the step after it may turn the body by
    // no more than rounding.
    train_->SetLocked(1);
    const plat::PhysQuat locked = plat::PhysBodyGetQuaternion(body);
    float closest = 1.0f;  // |cos| of half the largest turn away from the locked orientation
    for (int frame = 0; frame < 25; ++frame) {
        Run(0.02f);
        const plat::PhysQuat q = plat::PhysBodyGetQuaternion(body);
        closest = std::min(closest, std::fabs(q.w * locked.w + q.x * locked.x + q.y * locked.y + q.z * locked.z));
    }
    EXPECT_GT(closest, 1.0f - 1e-6f) << "turned while locked";
    train_->Update(0.02f);
    const plat::PhysQuat kept = plat::PhysBodyGetQuaternion(body);
    EXPECT_EQ(kept.w, locked.w);
    EXPECT_EQ(kept.x, locked.x);
    EXPECT_EQ(kept.y, locked.y);
    EXPECT_EQ(kept.z, locked.z);
    EXPECT_GT(Along(running, At(body), heading), 0.5f) << "still running while locked";

    train_->SetThrottle(0.0f);
    Run(2.5f);
    EXPECT_LT(Speed(body), 0.05f) << "stopped";
    EXPECT_NEAR(At(body).y, kOnRails, 0.025f) << "on the rails";
    EXPECT_NEAR(At(body).x, kTrackX, 0.01f);
    EXPECT_LT(At(body).z + 2.8f + 0.45f, kRailsNorth) << "its front wheels short of the rails' ends";
}

}  // namespace demoyardtracktraintest
