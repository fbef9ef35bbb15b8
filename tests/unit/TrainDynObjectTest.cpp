// The train: its speed, damping, lock and impact tables, its hull and wheel set-up, its contacts
// fed by hand, and running along its heading on the flat.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dynamics/DynDataRecord.h"
#include "dynamics/TrainDynObject.h"
#include "tests/unit/DynamicsTestSupport.h"
#include "world/EnvInstance.h"

namespace {

// The train record's cells, as the ".dyn" format lays them out.
struct TrainCells {
    // Vectors take three consecutive cells, so hullSize covers 10 to 12 and hullOffset 13 to 15.
    // Wheel blocks start at cell 25, one after another, each kDynWheelCells long.
    static constexpr int speed = 0, ridden = 1, mass = 3, inertiaBox = 4, centreOfMass = 7, hullSize = 10;
    static constexpr int hullOffset = 13, modelFlags = 16, firstAnim = 18, secondAnim = 20, cycleLength = 21;
    static constexpr int groundSlip = 22, groundSoftness = 23, wheelCount = 24, wheels = 25;
};

using dyntest::SetCells3;

// A 12 m wagon on four wheels; the last wheel lacks the sphere flag (it carries 0x80, which means
// nothing to a train).
std::unique_ptr<CDynDataRecord> TrainRecord(float mass = 80.0f, int modelFlags = 3) {
    // Lengths are given in hundredths of a metre and with x and z swapped against the body: the
    // 1200 in the third hull size cell becomes the 12 m along the body's x axis.
    auto r = std::make_unique<CDynDataRecord>(DYN_TRAIN, DynRecordCells(DYN_TRAIN));
    r->SetF(TrainCells::speed, 5);
    r->SetF(TrainCells::ridden, 8);
    r->SetF(TrainCells::mass, mass);
    SetCells3(*r, TrainCells::inertiaBox, 300, 300, 1200);
    SetCells3(*r, TrainCells::hullSize, 300, 250, 1200);
    SetCells3(*r, TrainCells::hullOffset, 10, 180, 30);
    r->SetI(TrainCells::modelFlags, modelFlags);
    r->SetF(TrainCells::cycleLength, 200);
    r->SetF(TrainCells::groundSlip, 0.05f);
    r->SetF(TrainCells::groundSoftness, 0.001f);
    // The x and z of the four wheel places, two at each end; the loop puts the height of 45
    // between them.
    const float places[4][2] = {{100, 400}, {-100, 400}, {100, -400}, {-100, -400}};
    r->SetI(TrainCells::wheelCount, 4);
    for (int i = 0; i < 4; ++i) {
        const int base = TrainCells::wheels + kDynWheelCells * i;
        r->SetI(base, i < 3 ? 0x02 : 0x80);
        r->SetF(base + 1, 45);
        SetCells3(*r, base + 4, places[i][0], 45, places[i][1]);
        r->SetF(base + 7, 45);
    }
    return r;
}

class TrainTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        dyntest::DynamicsWorldTest::SetUp();
        CTrainDynObject::CreateMaterials();
    }
    void TearDown() override {
        // The train and the ground live in the manager's world, so both go before the base
        // tear-down. Without the reset the train would last until the fixture's destructor, which
        // runs after it.
        if (ground != nullptr) {
            plat::PhysModelDestroy(ground);
        }
        train.reset();
        dyntest::DynamicsWorldTest::TearDown();
    }
    // Builds the fixture's one train from the record, at the origin. A second call destroys the
    // train of the first, so references from earlier calls must not be used afterwards.
    CTrainDynObject& Make(CDynDataRecord& record, float yaw = 0.0f) {
        record.SetInstance(TrainCells::firstAnim, &anims[0]);
        record.SetInstance(TrainCells::secondAnim, &anims[1]);
        train = std::make_unique<CTrainDynObject>();
        // An EXPECT, because gtest's ASSERT macros need a function that returns void and this one
        // returns a reference.
        EXPECT_TRUE(train->SetUp(FVEC3{0, 0, 0}, FVEC3{0, yaw, 0}, &hull, record, 1));
        manager->AddObject(train.get());
        return *train;
    }
    void Ground() {
        ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                          plat::PhysVec3{400, 1, 400});
        // Elements 12 to 14 of a transform hold the translation, here 0.5 downward.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(ground, m);
        plat::PhysSpaceInsert(ground);
    }
    void Run(float seconds) {
        // Steps of 20 ms make 50 a second; the added 0.5 rounds to the nearest count, so 0.5 s
        // gives 25 steps. The clock moves first, so each step sees a new time.
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) {
            clock->AdvanceMs(20);
            manager->Step();
        }
    }

    // Declared ahead of the train, which is handed pointers to them, so they are destroyed after
    // it.
    CEnvInstance hull;
    CEnvInstance anims[2];
    std::unique_ptr<CTrainDynObject> train;
    // Null in tests that do not call Ground(), which TearDown checks for.
    plat::PhysModel* ground = nullptr;
};

TEST_F(TrainTest, HullBoxesWheelsAndAnimatedModelsFromTheRecord) {
    CTrainDynObject& t = Make(*TrainRecord());
    EXPECT_TRUE(t.IsTag("TRND"));
    // Three boxes of a third of the length each along the body's x axis around the offset (data
    // (10, 180, 30) is body (0.3, 1.8, 0.1)).
    const float offsets[3] = {0.3f + 4.0f, 0.3f, 0.3f - 4.0f};
    // A third of 12 m is 4 m, so the centres lie at 4.3, 0.3 and -3.7 along x.
    for (int i = 0; i < 3; ++i) {
        const float* m = t.GetHullModel(i).GetTransform();
        EXPECT_NEAR(m[12], offsets[i], 1e-5f) << i;
        EXPECT_NEAR(m[13], 1.8f, 1e-5f);
        EXPECT_NEAR(m[14], 0.1f, 1e-5f);
    }
    // Only wheels with 0x02 collide.
    EXPECT_NE(t.GetWheel(0).model.GetModel(), nullptr);
    // The wheel can still be read by its index; what it lacks is the collision model.
    EXPECT_EQ(t.GetWheel(3).model.GetModel(), nullptr);
    EXPECT_NE(t.GetConeLimit(), nullptr);
    // Bits 0 and 1 of the model flags choose the animated models.
    const struct {
        int flags;
        bool first, second;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    // Each pass replaces the fixture's train, so from the first pass on t refers to a destroyed
    // one and u alone is valid.
    for (const auto& c : cases) {
        CTrainDynObject& u = Make(*TrainRecord(80.0f, c.flags));
        EXPECT_EQ(u.GetAnimInstance(0) != nullptr, c.first) << c.flags;
        EXPECT_EQ(u.GetAnimInstance(1) != nullptr, c.second) << c.flags;
    }
}

TEST_F(TrainTest, RecordsThatCannotMakeATrainAreRefused) {
    // Set up directly, since Make expects success. Both a wheel count of 23 and a record of
    // another kind must be refused without leaving a body behind.
    CTrainDynObject t;
    auto tooMany = TrainRecord();
    tooMany->SetI(TrainCells::wheelCount, 23);
    EXPECT_FALSE(t.SetUp(FVEC3{}, FVEC3{}, &hull, *tooMany, 1));
    auto tank = std::make_unique<CDynDataRecord>(DYN_TANK, DynRecordCells(DYN_TANK));
    EXPECT_FALSE(t.SetUp(FVEC3{}, FVEC3{}, &hull, *tank, 1));
    EXPECT_EQ(t.GetBody(), nullptr);
}

TEST_F(TrainTest, SpeedSlewsAtTenPerSecondAndImpactsAreFiveTimesCappedAtFiveHundred) {
    CTrainDynObject& t = Make(*TrainRecord(10.0f));
    t.SetThrottle(1.0f);  // 5 m/s
    t.Update(0.1f);
    // Ten per second over 0.1 s gives 1.0.
    EXPECT_FLOAT_EQ(t.GetSpeed(), 1.0f);
    // Ten more updates could add 10, but the speed stops at the demand of 5.
    for (int i = 0; i < 10; ++i) {
        t.Update(0.1f);
    }
    EXPECT_FLOAT_EQ(t.GetSpeed(), 5.0f);
    t.SetThrottle(NAN);
    EXPECT_EQ(t.GetSpeedDemand(), 0.0f);
    // With a mass of 10, five times mass times speed is 50 per m/s: 2.0 gives 100, 9.0 gives 450,
    // and 20.0 would give 1000 but is capped at 500. At 1.9 the product would be 95, yet impacts
    // below 2 m/s count as 0.
    const struct {
        float speed, expected;
    } impacts[] = {{1.9f, 0.0f}, {2.0f, 100.0f}, {9.0f, 450.0f}, {20.0f, 500.0f}};
    for (const auto& c : impacts) {
        EXPECT_FLOAT_EQ(t.GetImpactDamage(c.speed), c.expected) << c.speed;
    }
    t.SetLocked(1);
    EXPECT_EQ(t.GetImpactDamage(20.0f), 0.0f);
}

TEST_F(TrainTest, UpwardSpeedIsCutAndDriftIsDampedUntilParked) {
    CTrainDynObject& t = Make(*TrainRecord());
    // The world is not stepped in this test, so the velocities change through these calls and
    // Update alone. With the upward part cut to 1 the speed is still about 1.12, above the 0.5
    // limit.
    plat::PhysBodySetLinearVelocity(t.GetBody(), plat::PhysVec3{0.5f, 4.0f, 0});
    t.Update(0.02f);
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(t.GetBody());
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    // Speed 0 and drifting above 0.5 m/s: damped hard, not parked.
    EXPECT_FLOAT_EQ(t.GetAngularDamping(), 3.0f);
    EXPECT_EQ(t.GetParkedMark(), 0.0f);
    plat::PhysBodySetLinearVelocity(t.GetBody(), plat::PhysVec3{0.3f, 0, 0});
    t.Update(0.02f);
    EXPECT_FLOAT_EQ(t.GetAngularDamping(), 0.2f);
    EXPECT_EQ(t.GetParkedMark(), CTrainDynObject::kParked);
    // Parked stays parked through a later drift, until the speed changes.
    plat::PhysBodySetLinearVelocity(t.GetBody(), plat::PhysVec3{2, 0, 0});
    t.Update(0.02f);
    EXPECT_FLOAT_EQ(t.GetAngularDamping(), 0.2f);
    // The first update raises the speed from 0 to 0.2 (10 per second for 0.02 s); the mark is
    // checked after the second.
    t.SetThrottle(1.0f);
    t.Update(0.02f);  // the speed leaves 0 in this update
    t.Update(0.02f);
    EXPECT_EQ(t.GetParkedMark(), 0.0f);
}

TEST_F(TrainTest, WheelContactsRollAtHalfTheSpeedAndLoseGripOnSteepGround) {
    CTrainDynObject& t = Make(*TrainRecord());
    t.SetThrottle(1.0f);
    // 60 updates are 1.2 s, more than the 0.5 s needed to reach 5 m/s. The surface speed checked
    // below depends on it, hence the ASSERT.
    for (int i = 0; i < 60; ++i) {
        t.Update(0.02f);
    }
    ASSERT_FLOAT_EQ(t.GetSpeed(), 5.0f);
    // The callback is static and gets no train, just the pair with the wheel's model in first
    // place.
    const plat::PhysModelPair pair{t.GetWheel(0).model.GetModel(), nullptr};
    plat::PhysContact level;
    level.penetration = 0.01f;
    level.normal = plat::PhysVec3{0, 1, 0};
    level.params.friction1 = 123.0f;
    // The contact is its own list head. A copy still points at the contact it was copied from, so
    // steep has to be pointed at itself.
    level.first = &level;
    EXPECT_EQ(CTrainDynObject::TrainWheelContact(pair, level), 1);
    // Half of the 5 m/s; the slip on the next line is the record's groundSlip cell.
    EXPECT_FLOAT_EQ(level.params.surfaceVelocity1, 2.5f);
    EXPECT_FLOAT_EQ(level.params.slip1, 0.05f);
    EXPECT_FLOAT_EQ(level.params.friction1, 123.0f);  // left at the pair's value
    EXPECT_NEAR(level.primaryDirection.z, 1.0f, 1e-5f);
    plat::PhysContact steep = level;
    // A normal with y 0.7 is a slope of about 46 degrees. The contact is still accepted, but its
    // friction drops from the copied 123 to 0.
    steep.normal = plat::PhysVec3{0, 0.7f, 0.714f};
    steep.first = &steep;
    EXPECT_EQ(CTrainDynObject::TrainWheelContact(pair, steep), 1);
    EXPECT_EQ(steep.params.friction1, 0.0f);
    plat::PhysContact shallow = level;
    shallow.penetration = 0.0005f;
    EXPECT_EQ(CTrainDynObject::TrainWheelContact(pair, shallow), 0);
}

struct TrainDamageLog {
    // The damage callback is a plain function pointer, so the count has to be static, and the test
    // zeroes it before use.
    static inline int calls = 0;
    static int Touched(CEnvInstance*, float, CEnvInstance*) {
        ++calls;
        return 1;
    }
};

TEST_F(TrainTest, ALockedTrainKeepsItsOrientationAndDeliversNoImpacts) {
    Ground();
    CTrainDynObject& t = Make(*TrainRecord(), 30.0f);
    Run(0.5f);
    t.SetLocked(1);
    const plat::PhysQuat locked = t.GetOrientation();
    t.SetThrottle(1.0f);
    // A spin that would turn a free train. The exact comparisons below need the locked orientation
    // itself to be restored, not just the spin damped.
    plat::PhysBodySetAngularVelocity(t.GetBody(), plat::PhysVec3{0.5f, 1.0f, 0.2f});
    Run(0.5f);
    // One more update without a world step, so nothing moves the body between it and the
    // comparison.
    t.Update(0.02f);
    const plat::PhysQuat now = t.GetOrientation();
    EXPECT_EQ(now.w, locked.w);
    EXPECT_EQ(now.x, locked.x);
    EXPECT_EQ(now.y, locked.y);
    EXPECT_EQ(now.z, locked.z);

    CEnvInstance fence;
    fence.SetDamageCallback(&TrainDamageLog::Touched);
    // The struck object is found through the contact: its elementData leads to the entry, whose
    // owner is the fence.
    CDynamicsManager::OwnerEntry entry{&fence, nullptr};
    plat::PhysContact contact;
    contact.elementData = &entry;
    plat::PhysPairResult result{};
    result.body1 = t.GetBody();
    result.touch = true;
    result.generated = &contact;
    result.generatedCount = 1;
    result.kept = &contact;
    result.keptCount = 1;
    // 10 m/s at a mass of 80 is far above the 2 m/s minimum, so the lock is what keeps the count
    // at 0. The same result is delivered again once unlocked.
    plat::PhysBodySetLinearVelocity(t.GetBody(), plat::PhysVec3{0, 0, 10});
    TrainDamageLog::calls = 0;
    EXPECT_EQ(CTrainDynObject::TrainCrushPair(result), 1);
    EXPECT_EQ(TrainDamageLog::calls, 0);
    t.SetLocked(0);
    EXPECT_EQ(CTrainDynObject::TrainCrushPair(result), 1);
    EXPECT_EQ(TrainDamageLog::calls, 1);
}

TEST_F(TrainTest, RunsAlongItsHeadingAndStaysUpright) {
    Ground();
    CTrainDynObject& t = Make(*TrainRecord(), 90.0f);
    Run(0.5f);
    const plat::PhysVec3 start = plat::PhysBodyGetPosition(t.GetBody());
    t.SetThrottle(1.0f);
    Run(4.0f);
    const plat::PhysVec3 end = plat::PhysBodyGetPosition(t.GetBody());
    float m[16];
    plat::PhysBodyGetTransform(t.GetBody(), m);
    // Elements 0 and 2 are the body's x axis on the ground plane. The dot product gives the
    // distance along the heading, the cross product below the sideways drift.
    const float along = (end.x - start.x) * m[0] + (end.z - start.z) * m[2];
    EXPECT_GT(along, 4.0f);  // half the speed of 5 m/s for most of 4 s
    EXPECT_LT(std::fabs((end.x - start.x) * m[2] - (end.z - start.z) * m[0]), 0.3f);
    // Element 5 is the vertical part of the body's up axis; 0.95 allows a tilt of about 18
    // degrees.
    EXPECT_GT(m[5], 0.95f);
    EXPECT_GT(end.y, -0.2f);  // resting on its wheels, not through the floor
    // Summed, so an advance of either animated model is enough.
    EXPECT_GT(anims[0].animFrame + anims[1].animFrame, 0.0f);
}

}  // namespace
