// The motorbike in a real world (two walled rooms): the anti-tunnelling sweep that keeps a fast
// ridden bike from passing through a wall between two physics steps.
#include <gtest/gtest.h>

#include <memory>

#include "QueryTestSupport.h"

#include "dynamics/BikeDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tests/unit/VehicleRecordSupport.h"

namespace bikeworldtest {

class BikeWorldTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        Finish();
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
        CBikeDynObject::CreateMaterials();
    }
    void TearDown() override {
        bike_.reset();
        front_.Detach();
        rear_.Detach();
        level_.reset();
        QueryWorldTest::TearDown();
    }
    // A ridden bike in room A, 3 m from its north wall (whose face is at z = 5 m), heading for it.
    CBikeDynObject& MakeBike(bool linked) {
        if (linked) {
            rooms_.roomA->AddChild(&front_);
            rooms_.roomA->AddChild(&rear_);
        }
        CEnvInstance* const slots[2] = {&front_, &rear_};
        record_ = vehiclerecords::DemoBikeRecord(slots);
        bike_ = std::make_unique<CBikeDynObject>();
        EXPECT_TRUE(bike_->Init(FVEC3{-500, 0, 200}, FVEC3{}, &chassis_, *record_, 1));
        level_->Manager().AddObject(bike_.get());
        bike_->SetRidden(1);
        bike_->SetRider(1);
        bike_->sweepMask = 0x71;
        return *bike_;
    }
    // Drives the bike at 20 m/s in 50 ms frames; the farthest its body got along +z (metres), and
    // whether any step was limited.
    float Ride(CBikeDynObject& b, bool& limited) {
        float farthest = 0.0f;
        limited = false;
        for (int i = 0; i < 12; ++i) {
            b.SetMotion(FVEC3{0, 0, 2000}, FVEC3{}, 20.0f);
            b.Update(0.05f);
            limited = limited || (b.GetFlags() & CBikeDynObject::kFlagStepLimited) != 0;
            b.SetMotion(FVEC3{0, 0, 2000}, FVEC3{}, 20.0f);
            level_->Step(1, 50);
            farthest = std::max(farthest, plat::PhysBodyGetPosition(b.GetBody()).z);
        }
        return farthest;
    }

    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    CEnvInstance chassis_;
    CEnvInstance front_;
    CEnvInstance rear_;
    std::unique_ptr<CDynDataRecord> record_;
    std::unique_ptr<CBikeDynObject> bike_;
};

TEST_F(BikeWorldTest, TheSweepKeepsAFastRiddenBikeFromPassingThroughAWall) {
    CBikeDynObject& b = MakeBike(true);
    bool limited = false;
    const float farthest = Ride(b, limited);
    EXPECT_TRUE(limited);
    // The front wheel (0.7 m ahead of the centre, 0.32 m round) stays on this side of the wall.
    EXPECT_LT(farthest, 5.0f - 0.7f);
}

// The same run without a rider takes full steps, and at 1 m a step the bike passes through: the
// wall is thin enough that only the sweep holds it.
TEST_F(BikeWorldTest, WithoutARiderTheSameRunIsNotSweptAndPassesThrough) {
    CBikeDynObject& b = MakeBike(true);
    b.SetRider(0);
    bool limited = false;
    EXPECT_GT(Ride(b, limited), 5.2f);
    EXPECT_FALSE(limited);
}

}  // namespace bikeworldtest
