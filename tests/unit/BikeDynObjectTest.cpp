// The motorbike: its steering, throttle and update tables, the post-step lean and tip-over, its
// wheel and chassis contacts fed by hand, bike against bike and the kick, and coarse physical
// sanity on flat ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "dynamics/BikeDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynOwnerQuery.h"
#include "render/SurfaceProp.h"
#include "tests/unit/DynamicsTestSupport.h"
#include "tests/unit/ParticleTestSupport.h"
#include "world/EnvInstance.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"

namespace biketest {

// The motorbike record's cells, as the ".dyn" format lays them out.
struct BikeCells {
    static constexpr int topSpeed = 0, riddenTopSpeed = 1, steeringLock = 2, mass = 4, chassisSize = 5;
    static constexpr int centreOfMass = 8, collisionSize = 11, collisionOffset = 14, setA = 17, setB = 22;
    static constexpr int wheelCount = 27, wheels = 28, handlebar = 80, rake = 81, pivot = 82;
};

constexpr float kPiF = 3.14159265f;

// A 1.4 m bike on two 30 cm wheels (front steered, rear with the first contact set), or a
// sidecar on three. Data vectors are (side, up, forward) in world units.
std::unique_ptr<CDynDataRecord> BikeRecord(int wheels = 2, float chassisWidth = 40.0f, float rake = 25.0f) {
    auto r = std::make_unique<CDynDataRecord>(DYN_BIKE, DynRecordCells(DYN_BIKE));
    r->SetF(BikeCells::topSpeed, 6);
    r->SetF(BikeCells::riddenTopSpeed, 12);
    r->SetF(BikeCells::steeringLock, 0.6f);
    r->SetF(BikeCells::mass, 100);
    dyntest::SetCells3(*r, BikeCells::chassisSize, 40, 80, 160);
    // The centre of mass at the axles' height: a riderless bike lying at 70 degrees rests on its
    // wheels with its weight right over their contacts.
    dyntest::SetCells3(*r, BikeCells::centreOfMass, 0, 30, 0);
    dyntest::SetCells3(*r, BikeCells::collisionSize, chassisWidth, 50, 120);
    dyntest::SetCells3(*r, BikeCells::collisionOffset, 0, 35, 0);
    const float setA[5] = {0.01f, 0.02f, -1.0f, 30.0f, 0.0001f};
    const float setB[5] = {0.03f, 0.04f, 60.0f, -1.0f, 0.0002f};
    for (int i = 0; i < 5; ++i) {
        r->SetF(BikeCells::setA + i, setA[i]);
        r->SetF(BikeCells::setB + i, setB[i]);
    }
    struct {
        int flags;
        float side, along;
    } const layout[3] = {{0x2, 0, 70}, {0x20, 0, -70}, {0, 90, -20}};
    r->SetI(BikeCells::wheelCount, wheels);
    for (int i = 0; i < wheels; ++i) {
        const int base = BikeCells::wheels + kDynWheelCells * i;
        r->SetI(base, layout[i].flags);
        r->SetF(base + 1, 30);
        dyntest::SetCells3(*r, base + 4, layout[i].side, 30, layout[i].along);
        r->SetF(base + 7, 30);
    }
    r->SetF(BikeCells::rake, rake);
    dyntest::SetCells3(*r, BikeCells::pivot, 0, 90, 60);
    return r;
}

struct BikeDamageLog {
    static inline int calls = 0;
    static inline float lastAmount = 0.0f;
    static inline CEnvInstance* lastSelf = nullptr;
    static inline CEnvInstance* lastOther = nullptr;
    static inline int answer = 1;
    static void Reset(int newAnswer = 1) {
        calls = 0;
        lastAmount = 0.0f;
        lastSelf = lastOther = nullptr;
        answer = newAnswer;
    }
    static int Handler(CEnvInstance* self, float amount, CEnvInstance* other) {
        ++calls;
        lastAmount = amount;
        lastSelf = self;
        lastOther = other;
        return answer;
    }
};

FVEC3 Row(const plat::PhysBody* body, int row) {
    float m[16];
    plat::PhysBodyGetTransform(body, m);
    return FVEC3{m[row * 4], m[row * 4 + 1], m[row * 4 + 2]};
}

// Degrees between the body's up axis and the world's.
float TiltDegrees(const plat::PhysBody* body) {
    return std::acos(std::clamp(Row(body, 1).y, -1.0f, 1.0f)) * 180.0f / kPiF;
}

class BikeTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        dyntest::DynamicsWorldTest::SetUp();
        CBikeDynObject::CreateMaterials();
        BikeDamageLog::Reset();
    }
    void TearDown() override {
        if (ground != nullptr) {
            plat::PhysModelDestroy(ground);
        }
        bikes[0].reset();
        bikes[1].reset();
        dyntest::DynamicsWorldTest::TearDown();
    }
    CBikeDynObject& Make(const CDynDataRecord& record, const FVEC3& at = FVEC3{0, 0, 0}, float yaw = 0.0f,
                         int slot = 0) {
        bikes[slot] = std::make_unique<CBikeDynObject>();
        EXPECT_TRUE(bikes[slot]->Init(at, FVEC3{0, yaw, 0}, &instances[slot], record, 1));
        bikes[slot]->SetMainInstance(&instances[slot]);
        manager->AddObject(bikes[slot].get());
        return *bikes[slot];
    }
    // A bike with a rider on, ridden, moving at the speed (body and controlled speed alike).
    CBikeDynObject& Ridden(float speed, int wheels = 2) {
        CBikeDynObject& b = Make(*BikeRecord(wheels));
        b.SetRidden(1);
        b.SetRider(1);
        b.SetMotion(FVEC3{0, 0, speed * 100.0f}, FVEC3{}, speed);
        return b;
    }
    // Runs the bike's own update until its steering has reached the target.
    void SettleSteering(CBikeDynObject& b, float steering, int keepFullLock) {
        b.SetSteering(steering, keepFullLock);
        for (int i = 0; i < 200 && b.GetSteerCurrent() != b.GetSteerTarget(); ++i) {
            b.SetThrottle(b.GetSpeed() / std::max(b.GetTopSpeed(), 0.001f));
            b.Update(0.02f);
            b.SetSteering(steering, keepFullLock);
        }
    }
    void Ground() { ground = FlatGround(); }
    void Run(float seconds) { RunSeconds(seconds); }
    plat::PhysBody* Body(int slot = 0) const { return bikes[slot]->GetBody(); }
    // A contact group of one contact as the layer hands it to a per-pair callback.
    static plat::PhysPairResult Group(plat::PhysContact& contact, plat::PhysBody* body) {
        plat::PhysPairResult result{};
        result.body1 = body;
        result.touch = true;
        result.generated = &contact;
        result.generatedCount = 1;
        result.kept = &contact;
        result.keptCount = 1;
        return result;
    }

    CEnvInstance instances[2];
    std::unique_ptr<CBikeDynObject> bikes[2];
    plat::PhysModel* ground = nullptr;
};

// ---- Tables -----------------------------------------------------------------------------------

TEST(BikeTableTest, ImpactValueIsTheSpeedFromOneUpToFifty) {
    const struct {
        float speed, value;
    } cases[] = {{0.0f, 0.0f}, {0.99f, 0.0f}, {1.0f, 1.0f}, {12.5f, 12.5f}, {80.0f, 50.0f}, {NAN, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(CBikeDynObject::BikeImpactValue(c.speed), c.value) << c.speed;
    }
}

TEST_F(BikeTest, InitReadsTheRecordAndStandsOnlyASidecarUp) {
    CBikeDynObject& two = Make(*BikeRecord(2));
    EXPECT_EQ(two.WheelCount(), 2);
    EXPECT_FLOAT_EQ(two.GetTopSpeed(), 6.0f);
    EXPECT_FLOAT_EQ(two.GetRiddenTopSpeed(), 12.0f);
    EXPECT_FLOAT_EQ(two.GetFallAngle(), CBikeDynObject::kFallenAngle);
    EXPECT_NE(two.GetUprightJoint(), nullptr);
    EXPECT_FALSE(plat::PhysJointIsEnabled(two.GetUprightJoint()));
    EXPECT_NE(two.GetFlags() & CDynObject::kFlagEnabled, 0u);
    // Each wheel's owner record points back at its wheel record.
    const auto* owner =
        static_cast<const CDynModelOwner*>(plat::PhysModelGetUserData(two.GetWheel(1).model.GetModel()));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->spare, reinterpret_cast<uintptr_t>(&two.GetWheel(1)));
    // Chassis and wheels never collide with each other.
    EXPECT_TRUE(plat::PhysSpaceIsPairDisabled(two.GetChassisModel().GetModel(), two.GetWheel(0).model.GetModel()));
    EXPECT_TRUE(plat::PhysSpaceIsPairDisabled(two.GetWheel(0).model.GetModel(), two.GetWheel(1).model.GetModel()));

    CBikeDynObject& three = Make(*BikeRecord(3), FVEC3{500, 0, 0}, 0.0f, 1);
    EXPECT_TRUE(plat::PhysJointIsEnabled(three.GetUprightJoint()));

    // Refused: too many wheels, or another kind's record.
    auto five = BikeRecord(2);
    five->SetI(BikeCells::wheelCount, 5);
    CBikeDynObject refused;
    EXPECT_FALSE(refused.Init(FVEC3{}, FVEC3{}, nullptr, *five, 1));
    CDynDataRecord car(DYN_CAR, DynRecordCells(DYN_CAR));
    EXPECT_FALSE(refused.Init(FVEC3{}, FVEC3{}, nullptr, car, 1));
    EXPECT_EQ(refused.GetBody(), nullptr);
}

TEST_F(BikeTest, SteeringBandsBySpeed) {
    CBikeDynObject& b = Make(*BikeRecord());
    const struct {
        float speed;
        float steering;
        int keepFullLock;
        float target;
    } cases[] = {
        {3.0f, 0.5f, 0, 0.5f},   // below 6 m/s the demand as it is
        {12.0f, 0.8f, 0, 0.4f},  // above 6 divided by speed / 6
        {12.0f, 0.8f, 1, 0.8f},  // unless full lock is kept
        {-12.0f, 0.6f, 0, 0.3f}, // backwards alike
        {0.4f, -1.0f, 0, 0.3f},  // 0.3..0.5 keeps the last target (0.3 from the case before)
        {0.2f, 1.0f, 0, 0.0f},   // below 0.3 nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        b.SetMotion(FVEC3{}, FVEC3{}, c.speed);
        b.SetSteering(c.steering, c.keepFullLock);
        EXPECT_FLOAT_EQ(b.GetSteerTarget(), c.target);
    }
    // At rest with the steering straight the bike counts as settled; moving clears it.
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagSettled, 0u);
    b.SetMotion(FVEC3{}, FVEC3{}, 2.0f);
    b.SetSteering(0.0f, 0);
    EXPECT_EQ(b.GetFlags() & CBikeDynObject::kFlagSettled, 0u);
    // Not finite: taken as 0.
    b.SetSteering(NAN, 0);
    EXPECT_FLOAT_EQ(b.GetSteerTarget(), 0.0f);
}

TEST_F(BikeTest, ASwerveForcesFullSteeringForHalfASecondAndHoldsTheSpeed) {
    CBikeDynObject& b = Make(*BikeRecord());
    b.SetMotion(FVEC3{}, FVEC3{}, 3.0f);
    b.StartSwerve(1, 0);
    EXPECT_FLOAT_EQ(b.GetTargetSpeed(), 0.4f);
    b.SetThrottle(1.0f);
    EXPECT_FLOAT_EQ(b.GetTargetSpeed(), 0.4f) << "the swerve holds the speed";
    b.SetSteering(0.2f, 0);
    EXPECT_FLOAT_EQ(b.GetSteerTarget(), -1.0f);
    clock->AdvanceMs(499);
    b.SetSteering(0.2f, 0);
    EXPECT_FLOAT_EQ(b.GetSteerTarget(), -1.0f);
    clock->AdvanceMs(1);
    b.SetSteering(0.2f, 0);
    EXPECT_FLOAT_EQ(b.GetSteerTarget(), 0.2f);
    EXPECT_EQ(b.GetFlags() & CBikeDynObject::kFlagSwerve, 0u);
    // The hold ends when the speed reaches the swerve's target.
    b.SetMotion(FVEC3{}, FVEC3{}, 0.4f);
    b.Update(0.02f);
    EXPECT_EQ(b.GetFlags() & CBikeDynObject::kFlagSpeedHeld, 0u);
    b.SetThrottle(0.5f);
    EXPECT_FLOAT_EQ(b.GetTargetSpeed(), 3.0f);
}

TEST_F(BikeTest, ThrottleCaps) {
    CBikeDynObject& b = Make(*BikeRecord());
    const struct {
        const char* what;
        bool ridden;
        float steering;
        float throttle;
        float target;
    } cases[] = {
        {"riderless full throttle", false, 0.0f, 1.0f, 6.0f},
        {"ridden full throttle", true, 0.0f, 1.0f, 12.0f},
        {"ridden, steering hard", true, 0.8f, 1.0f, 8.0f},
        {"ridden, steering 0.7 exactly", true, 0.7f, 1.0f, 12.0f},
        {"full reverse", true, 0.0f, -1.0f, -5.0f},
        {"not finite", true, 0.0f, INFINITY, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        b.SetRidden(c.ridden ? 1 : 0);
        b.SetMotion(FVEC3{}, FVEC3{}, 3.0f);
        b.SetSteering(c.steering, 0);
        b.SetThrottle(c.throttle);
        EXPECT_FLOAT_EQ(b.GetTargetSpeed(), c.target);
    }
    // SetRidden's return convention.
    b.SetRidden(0);
    EXPECT_EQ(b.SetRidden(0), 0);
    EXPECT_EQ(b.SetRidden(1), 0);
    EXPECT_EQ(b.SetRidden(1), 1);
    EXPECT_EQ(b.SetRidden(0), 1);
}

TEST_F(BikeTest, AccelerationDecelerationAndSteeringSlew) {
    CBikeDynObject& b = Make(*BikeRecord());
    const float dt = 0.02f;
    b.SetThrottle(1.0f);  // toward 6
    b.Update(dt);
    EXPECT_NEAR(b.GetSpeed(), 10.0f * dt, 1e-5f);
    // Steering hard: 4 m/s^2 up.
    b.SetRidden(1);
    b.SetMotion(FVEC3{}, FVEC3{}, 3.0f);
    b.SetSteering(0.9f, 1);
    b.SetThrottle(1.0f);
    b.Update(dt);
    EXPECT_NEAR(b.GetSpeed(), 3.0f + 4.0f * dt, 1e-5f);
    // The steering moves by 4.2 x the error x dt.
    EXPECT_NEAR(b.GetSteerCurrent(), 4.2f * 0.9f * dt, 1e-5f);
    // Down is always 10 m/s^2.
    b.SetThrottle(0.0f);
    const float before = b.GetSpeed();
    b.Update(dt);
    EXPECT_NEAR(b.GetSpeed(), before - 10.0f * dt, 1e-5f);
    // Within 0.01 the speed snaps to its target.
    b.SetMotion(FVEC3{}, FVEC3{}, 0.005f);
    b.Update(dt);
    EXPECT_FLOAT_EQ(b.GetSpeed(), 0.0f);
}

TEST_F(BikeTest, YawRateFollowsTheSteeringAndRollIsZeroed) {
    CBikeDynObject& b = Ridden(4.0f);
    SettleSteering(b, 0.5f, 1);
    const float s = b.GetSteerCurrent();
    ASSERT_NEAR(s, 0.5f, 0.02f);
    const struct {
        float speed;
        float yaw;
    } cases[] = {{4.0f, 2.0f * s}, {-2.0f, -2.0f * s}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // A roll rate about the heading (world z at yaw 0) that the update must take away.
        b.SetMotion(FVEC3{0, 0, c.speed * 100.0f}, FVEC3{0, 30.0f, 50.0f}, c.speed);
        b.SetThrottle(c.speed / b.GetTopSpeed());
        b.Update(0.02f);
        const plat::PhysVec3 w = plat::PhysBodyGetAngularVelocity(Body());
        EXPECT_NEAR(w.y, c.yaw, 1e-3f);
        EXPECT_NEAR(w.z, 0.0f, 1e-4f) << "roll zeroed";
    }
    // Without wheel contact the pitch rate (about the body's z, world -x) is the air rate.
    b.SetAirPitchRate(0.7f);
    b.SetMotion(FVEC3{}, FVEC3{}, 0.0f);
    b.Update(0.02f);
    EXPECT_NEAR(plat::PhysBodyGetAngularVelocity(Body()).x, -0.7f, 1e-4f);
}

TEST_F(BikeTest, BrakingDampingAndTheBrakeLatch) {
    CBikeDynObject& b = Make(*BikeRecord());
    // No drive, rolling faster than 0.5 m/s but below 5: damped turning.
    b.SetMotion(FVEC3{0, 0, 200.0f}, FVEC3{}, 2.0f);
    b.Update(0.02f);
    EXPECT_FLOAT_EQ(b.GetAngularDampingNow(), 3.0f);
    EXPECT_FLOAT_EQ(b.GetBrake(), 0.0f);
    // Slow: the brake latches.
    b.SetMotion(FVEC3{0, 0, 10.0f}, FVEC3{}, 0.0f);
    b.Update(0.02f);
    EXPECT_FLOAT_EQ(b.GetAngularDampingNow(), 0.2f);
    EXPECT_FLOAT_EQ(b.GetBrake(), 10.0f);
    // It holds while rolling again, until a drive demand.
    b.SetMotion(FVEC3{0, 0, 200.0f}, FVEC3{}, 2.0f);
    b.Update(0.02f);
    EXPECT_FLOAT_EQ(b.GetBrake(), 10.0f);
    b.SetThrottle(0.5f);
    b.Update(0.02f);
    EXPECT_FLOAT_EQ(b.GetBrake(), 0.0f);
    EXPECT_FLOAT_EQ(b.GetAngularDampingNow(), 0.2f);
}

TEST_F(BikeTest, WheelieTorqueAboveFifteenAndItsDecay) {
    CBikeDynObject& b = Ridden(16.0f);
    b.SetThrottle(16.0f / 12.0f);
    b.SetFlags(b.GetFlags() | CBikeDynObject::kFlagWheelie);
    b.Update(0.02f);
    EXPECT_FLOAT_EQ(b.wheelieTorque, 30.0f);
    b.SetFlags(b.GetFlags() & ~CBikeDynObject::kFlagWheelie);
    clock->AdvanceMs(100);  // a frame of 0.1 s
    b.Update(0.02f);
    EXPECT_NEAR(b.wheelieTorque, 28.0f, 1e-4f);
    b.wheelieTorque = 1.0f;
    b.Update(0.02f);
    EXPECT_FLOAT_EQ(b.wheelieTorque, 0.0f);
}

TEST_F(BikeTest, LowProfileKickAndReversing) {
    CBikeDynObject& b = Ridden(3.0f);
    // Low profile: the box loses the rider's height, and gets it back.
    EXPECT_EQ(b.SetLowProfile(1), 1);
    EXPECT_EQ(b.SetLowProfile(1), 0);
    EXPECT_EQ(b.SetLowProfile(0), 1);

    // Kicking wants a rider, fewer than three wheels, steering past 0.4 and forward speed.
    EXPECT_EQ(b.CanKick(), 0);
    SettleSteering(b, 0.6f, 1);
    EXPECT_EQ(b.CanKick(), 1);
    b.SetMotion(FVEC3{}, FVEC3{}, -1.0f);
    EXPECT_EQ(b.CanKick(), 0);
    EXPECT_EQ(b.IsReversing(), 1);
    b.SetMotion(FVEC3{}, FVEC3{}, 1.0f);
    b.SetRider(0);
    EXPECT_EQ(b.CanKick(), 0);
    EXPECT_EQ(b.IsReversing(), 0);
}

// ---- Post-step --------------------------------------------------------------------------------

TEST_F(BikeTest, ARiderLeansIntoTheTurnUpToThirtyTwoAndNeverPastFortyFive) {
    CBikeDynObject& b = Ridden(10.0f);
    SettleSteering(b, 1.0f, 1);
    ASSERT_FLOAT_EQ(b.GetSteerCurrent(), 1.0f);
    b.SetMotion(FVEC3{0, 0, 1000.0f}, FVEC3{}, 10.0f);
    b.PostStep(0.02f);
    EXPECT_NEAR(TiltDegrees(Body()), 32.0f, 0.05f);
    EXPECT_FLOAT_EQ(b.leanValue, 1.5f);
    // Heading +z, the yaw rate about +y turns it toward +x (the body's -z side); the bike leans
    // that way.
    EXPECT_GT(Vec3Dot(Row(Body(), 1), FVEC3{1, 0, 0}), 0.0f);
    // The heading is kept and the rows stay orthonormal.
    const FVEC3 F = Row(Body(), 0), U = Row(Body(), 1), S = Row(Body(), 2);
    EXPECT_NEAR(F.z, 1.0f, 1e-4f);
    EXPECT_NEAR(Vec3Dot(F, U), 0.0f, 1e-5f);
    EXPECT_NEAR(Vec3Dot(U, S), 0.0f, 1e-5f);
    EXPECT_NEAR(Vec3Length(Vec3Cross(F, U)), 1.0f, 1e-5f);
    // A steering past full (callers clamp) still leans at most 45 degrees.
    SettleSteering(b, 2.0f, 1);
    b.SetMotion(FVEC3{0, 0, 1000.0f}, FVEC3{}, 10.0f);
    b.PostStep(0.02f);
    EXPECT_NEAR(TiltDegrees(Body()), 45.0f, 0.05f);
    // Rolling backwards: the wobble of 6 degrees at a quarter phase, no lean value.
    b.SetMotion(FVEC3{}, FVEC3{}, -1.0f);
    b.wobblePhase = 0.25f;
    b.PostStep(0.02f);
    EXPECT_NEAR(TiltDegrees(Body()), 6.0f, 0.05f);
    EXPECT_FLOAT_EQ(b.leanValue, 0.0f);
}

TEST_F(BikeTest, ARiderlessTwoWheelerTipsToSeventyDegreesAtOneRadianASecond) {
    CBikeDynObject& b = Make(*BikeRecord());
    b.SetRider(1);
    EXPECT_TRUE(plat::PhysJointIsEnabled(b.GetUprightJoint()));
    b.PostStep(0.02f);
    EXPECT_NEAR(TiltDegrees(Body()), 0.0f, 0.05f);
    b.SetRider(0);
    EXPECT_FALSE(plat::PhysJointIsEnabled(b.GetUprightJoint()));
    EXPECT_FLOAT_EQ(b.GetFallAngle(), 0.0f);
    b.PostStep(0.5f);
    EXPECT_NEAR(TiltDegrees(Body()), 0.5f * 180.0f / kPiF, 0.05f);
    for (int i = 0; i < 10; ++i) {
        b.PostStep(0.5f);
    }
    EXPECT_FLOAT_EQ(b.GetFallAngle(), CBikeDynObject::kFallenAngle);
    EXPECT_NEAR(TiltDegrees(Body()), 70.0f, 0.05f);
    // A disabled riderless bike still finishes falling.
    b.SetRider(1);
    b.SetRider(0);
    b.Enable(0);
    b.PostStep(0.3f);
    EXPECT_NEAR(b.GetFallAngle(), 0.3f, 1e-5f);
}

TEST_F(BikeTest, WheelSpinAndTheWheelsAxles) {
    CBikeDynObject& b = Ridden(3.0f);
    const float r = 0.3f;
    EXPECT_NEAR(b.GetWheelSpinRate(0), 2.0f * 3.0f / (r * kPiF), 1e-4f);
    EXPECT_FLOAT_EQ(b.GetWheelSpinRate(7), 0.0f);
    b.PostStep(0.1f);
    EXPECT_NEAR(b.GetWheel(0).spinAngle, -0.1f * 2.0f * 3.0f / (kPiF * r), 1e-4f);
    EXPECT_NEAR(b.GetWheel(1).spinAngle, -0.1f * 2.0f * 3.0f / (kPiF * r), 1e-4f);
    // Steering hard, the rear wheel slides: ten times the spin.
    SettleSteering(b, 0.8f, 1);
    b.SetMotion(FVEC3{0, 0, 300.0f}, FVEC3{}, 3.0f);
    const float front = b.GetWheel(0).spinAngle, rear = b.GetWheel(1).spinAngle;
    b.PostStep(0.1f);
    EXPECT_NEAR(b.GetWheel(0).spinAngle - front, -0.1f * 2.0f * 3.0f / (kPiF * r), 1e-4f);
    EXPECT_NEAR(b.GetWheel(1).spinAngle - rear, -1.0f * 2.0f * 3.0f / (kPiF * r), 1e-3f);

    // Axles: the rear's is the body's side axis; the front's is it turned by half the lock times
    // the steering about the steering axis, raked back by 25 degrees.
    FVEC3 rearAxle, frontAxle;
    b.GetWheelAxle(1, rearAxle);
    const FVEC3 S = Row(Body(), 2);
    EXPECT_NEAR(Vec3Dot(rearAxle, S), 1.0f, 1e-5f);
    b.GetWheelAxle(0, frontAxle);
    const float theta = 0.5f * b.GetSteerCurrent() * 0.6f;
    const float rake = -25.0f * kPiF / 180.0f;
    // z turned about (sin rake, cos rake, 0): z cos t + (cos rake, -sin rake, 0) sin t.
    const FVEC3 local{std::cos(rake) * std::sin(theta), -std::sin(rake) * std::sin(theta), std::cos(theta)};
    const FVEC3 expected = Vec3Add(Vec3Add(Vec3Scale(Row(Body(), 0), local.x), Vec3Scale(Row(Body(), 1), local.y)),
                                   Vec3Scale(S, local.z));
    EXPECT_NEAR(frontAxle.x, expected.x, 1e-4f);
    EXPECT_NEAR(frontAxle.y, expected.y, 1e-4f);
    EXPECT_NEAR(frontAxle.z, expected.z, 1e-4f);
    EXPECT_GT(std::fabs(theta), 0.2f);
}

TEST_F(BikeTest, SetPlacementTurnsByYawAfterTilt) {
    CBikeDynObject& b = Make(*BikeRecord());
    const FVEC3 angles{20.0f, 30.0f, 10.0f};  // degrees
    EXPECT_EQ(b.SetPlacement(FVEC3{100, 200, 300}, angles, 0), 1);
    // Rows of RotationX(-z) . RotationZ(-x) . RotationY(y - 90), written out by hand.
    const float d = kPiF / 180.0f;
    const float ax = -angles.z * d, az = -angles.x * d, ay = angles.y * d - kPiF * 0.5f;
    const float X[9] = {1, 0, 0, 0, std::cos(ax), std::sin(ax), 0, -std::sin(ax), std::cos(ax)};
    const float Z[9] = {std::cos(az), std::sin(az), 0, -std::sin(az), std::cos(az), 0, 0, 0, 1};
    const float Y[9] = {std::cos(ay), 0, -std::sin(ay), 0, 1, 0, std::sin(ay), 0, std::cos(ay)};
    const auto mul = [](const float* a, const float* b, float* out) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
            }
        }
    };
    float XZ[9], R[9];
    mul(X, Z, XZ);
    mul(XZ, Y, R);
    for (int row = 0; row < 3; ++row) {
        const FVEC3 got = Row(Body(), row);
        EXPECT_NEAR(got.x, R[row * 3], 1e-4f) << row;
        EXPECT_NEAR(got.y, R[row * 3 + 1], 1e-4f) << row;
        EXPECT_NEAR(got.z, R[row * 3 + 2], 1e-4f) << row;
    }
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(Body());
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.30f, 1e-5f);  // plus the centre of mass
    EXPECT_NEAR(at.z, 3.0f, 1e-5f);
    // Keeping the speed sends the body along the new facing.
    plat::PhysBodySetLinearVelocity(Body(), plat::PhysVec3{0, 0, 5});
    b.SetPlacement(FVEC3{}, FVEC3{0, 90, 0}, 1);
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(Body());
    EXPECT_NEAR(v.x, 5.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(b.GetSteerCurrent(), 0.0f);
}

// ---- Contacts fed by hand -------------------------------------------------------------------

TEST_F(BikeTest, WheelContactPenetrationAndTheDuplicateFilter) {
    CBikeDynObject& b = Make(*BikeRecord());
    const plat::PhysModelPair pair{b.GetWheel(1).model.GetModel(), nullptr};
    const struct {
        float penetration, vy;
        float kept, vyAfter;
    } cases[] = {
        {0.1f, -1.0f, 0.15f, -1.0f},  // x 1.5
        {-0.1f, -1.0f, 0.0f, -1.0f},  // negative counts as 0
        {0.4f, -1.0f, 0.3f, 0.0f},    // capped at 0.3, the sinking stopped
        {0.4f, 0.5f, 0.6f, 0.5f},     // rising fast enough: no cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.penetration);
        plat::PhysBodySetLinearVelocity(Body(), plat::PhysVec3{0, c.vy, 0});
        plat::PhysContact contact;
        contact.normal = plat::PhysVec3{0, 1, 0};
        contact.penetration = c.penetration;
        contact.first = &contact;
        EXPECT_EQ(CBikeDynObject::OnBikeWheelContact(pair, contact), 1);
        EXPECT_NEAR(contact.penetration, c.kept, 1e-6f);
        EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(Body()).y, c.vyAfter, 1e-6f);
    }
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagWheelTouched, 0u);
    plat::PhysContact first;
    first.normal = plat::PhysVec3{0, 1, 0};
    first.first = &first;
    plat::PhysContact later;
    later.index = 1;
    later.first = &first;
    later.normal = plat::PhysVec3{0, 0.61f, 0.7924f};
    EXPECT_EQ(CBikeDynObject::OnBikeWheelContact(pair, later), 0);
    later.normal = plat::PhysVec3{0, 0.6f, 0.8f};
    EXPECT_EQ(CBikeDynObject::OnBikeWheelContact(pair, later), 1);
}

TEST_F(BikeTest, WheelContactGripBySpeedSlopeAndSteering) {
    CBikeDynObject& b = Ridden(4.0f);
    const float unlimited = FLT_MAX;
    const struct {
        const char* what;
        int wheel;
        float speed;
        float steering;  // settled before the contact
        float ny;
        float f1, f2, slip1, slip2, softness;
    } cases[] = {
        {"standing front (set B)", 0, 0.0f, 0.0f, 1.0f, 60.0f, unlimited, 0.00001f, 0.00001f, 0.0002f},
        {"standing rear (set A)", 1, 0.0f, 0.0f, 1.0f, unlimited, 30.0f, 0.00001f, 0.00001f, 0.0001f},
        {"moving on a 46 degree slope", 1, 4.0f, 0.0f, 0.69f, 0.0f, 0.0f, 0.01f, 0.02f, 0.0001f},
        {"front steering hard", 0, 4.0f, 0.8f, 1.0f, 50.0f, 40.0f, 0.03f, 0.04f, 0.0002f},
        {"rear sliding", 1, 4.0f, 0.8f, 1.0f, 0.0001f, 0.0001f, 0.01f, 0.02f, 0.0001f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        b.SetMotion(FVEC3{0, 0, std::max(c.speed, 1.0f) * 100.0f}, FVEC3{}, std::max(c.speed, 1.0f));
        SettleSteering(b, c.steering, 1);
        b.SetMotion(FVEC3{}, FVEC3{}, c.speed);
        const plat::PhysModelPair pair{b.GetWheel(c.wheel).model.GetModel(), nullptr};
        plat::PhysContact contact;
        contact.params.friction1 = contact.params.friction2 = 7.0f;  // the pair's own, until changed
        const float side = std::sqrt(1.0f - c.ny * c.ny);
        contact.normal = plat::PhysVec3{0, c.ny, side};
        contact.penetration = 0.01f;
        contact.first = &contact;
        ASSERT_EQ(CBikeDynObject::OnBikeWheelContact(pair, contact), 1);
        EXPECT_FLOAT_EQ(contact.params.friction1, c.f1);
        EXPECT_FLOAT_EQ(contact.params.friction2, c.f2);
        EXPECT_FLOAT_EQ(contact.params.slip1, c.slip1);
        EXPECT_FLOAT_EQ(contact.params.slip2, c.slip2);
        EXPECT_FLOAT_EQ(contact.params.softness, c.softness);
        EXPECT_FLOAT_EQ(contact.params.restitution, 0.005f);
        EXPECT_FLOAT_EQ(contact.params.surfaceVelocity1, c.speed);
        ASSERT_TRUE(contact.hasPrimaryDirection);
        // Along the ground; on the flat and straight, the heading (+z at yaw 0).
        const FVEC3 D = GameVec(contact.primaryDirection);
        EXPECT_NEAR(Vec3Dot(D, GameVec(contact.normal)), 0.0f, 1e-5f);
        if (c.ny == 1.0f && c.steering == 0.0f) {
            EXPECT_NEAR(D.z, 1.0f, 1e-5f);
        }
    }
    // A steered wheel's direction turns with half the lock times the steering.
    const plat::PhysModelPair front{b.GetWheel(0).model.GetModel(), nullptr};
    plat::PhysContact contact;
    contact.normal = plat::PhysVec3{0, 1, 0};
    contact.penetration = 0.01f;
    contact.first = &contact;
    b.SetMotion(FVEC3{0, 0, 400.0f}, FVEC3{}, 4.0f);
    SettleSteering(b, 1.0f, 1);
    CBikeDynObject::OnBikeWheelContact(front, contact);
    const float turned = std::atan2(contact.primaryDirection.x, contact.primaryDirection.z);
    EXPECT_NEAR(std::fabs(turned), 0.5f * b.GetSteerCurrent() * 0.6f, 1e-3f);
}

TEST_F(BikeTest, ANoseFirstLandingCrashesAndThrowsTheRider) {
    CBikeDynObject& b = Ridden(0.0f);
    instances[0].SetDamageCallback(&BikeDamageLog::Handler);
    // Pitched 60 degrees nose down (the body's x axis toward -y), falling at 9 m/s.
    const float p = -60.0f * kPiF / 180.0f;
    b.SetPlacement(FVEC3{}, FVEC3{0, 0, 0}, 0);
    plat::PhysBodySetQuaternion(Body(), plat::PhysQuat{std::cos(p * 0.5f) * std::cos(-kPiF / 4), 0,
                                                       std::cos(p * 0.5f) * std::sin(-kPiF / 4), 0});
    // Build the orientation from rows instead: forward (0, -sin60, cos60), up, side.
    const float rows[9] = {0, std::sin(p), std::cos(p), 0, std::cos(p), -std::sin(p), -1, 0, 0};
    float m[16];
    TransformFromRows(rows, plat::PhysBodyGetPosition(Body()), m);
    plat::PhysBodySetTransform(Body(), m);
    ASSERT_LT(Row(Body(), 0).y, -0.8f);
    plat::PhysBodySetLinearVelocity(Body(), plat::PhysVec3{0, -9, 0});
    b.SetMotion(FVEC3{0, -900, 0}, FVEC3{}, 3.0f);
    plat::PhysContact contact;
    contact.normal = plat::PhysVec3{0, 1, 0};
    plat::PhysPairResult result = Group(contact, Body());
    EXPECT_EQ(CBikeDynObject::OnBikeWheelContacts(result), 1);
    EXPECT_EQ(BikeDamageLog::calls, 1);
    EXPECT_FLOAT_EQ(BikeDamageLog::lastAmount, 9.0f);
    EXPECT_EQ(BikeDamageLog::lastSelf, &instances[0]);
    const uint32_t crash = CBikeDynObject::kFlagCrashed | CBikeDynObject::kFlagThrown;
    EXPECT_EQ(b.GetFlags() & crash, crash);
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagShook, 0u) << "a ridden bike shakes the camera";
    EXPECT_NEAR(b.GetThrownVelocity().y, -900.0f, 1e-3f);
    EXPECT_FLOAT_EQ(b.GetSpeed(), 0.0f);
    EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(Body()).y, 0.0f, 1e-6f);

    // The same landing at 4 m/s down is no crash.
    Ridden(0.0f);
    CBikeDynObject& soft = *bikes[0];
    plat::PhysBodySetTransform(soft.GetBody(), m);
    soft.SetMotion(FVEC3{0, -400, 0}, FVEC3{}, 3.0f);
    plat::PhysPairResult again = Group(contact, soft.GetBody());
    CBikeDynObject::OnBikeWheelContacts(again);
    EXPECT_EQ(soft.GetFlags() & crash, 0u);
    EXPECT_FLOAT_EQ(soft.GetSpeed(), 3.0f);
}

int SkipsTheCrashTest(const CEnvInstance* /*instance*/) { return 1; }

TEST_F(BikeTest, WheelsIntoAWallTellItAndClimbNoFasterThanTwo) {
    CBikeDynObject& b = Ridden(6.0f);
    CEnvInstance wall;
    wall.SetDamageCallback(&BikeDamageLog::Handler);
    CDynamicsManager::OwnerEntry entry{&wall, nullptr};
    plat::PhysContact contact;
    contact.elementData = &entry;
    contact.normal = plat::PhysVec3{0, 0, -1};  // a wall ahead, head-on
    // An owner that takes the touch upon itself: the wall is told, the bike does not crash.
    wall.owner = reinterpret_cast<CHLO*>(&wall);
    SetDynBikeContactQuery(&SkipsTheCrashTest);
    plat::PhysPairResult result = Group(contact, Body());
    EXPECT_EQ(CBikeDynObject::OnBikeWheelContacts(result), 1);
    EXPECT_EQ(BikeDamageLog::calls, 1);
    EXPECT_FLOAT_EQ(BikeDamageLog::lastAmount, 6.0f);
    EXPECT_EQ(BikeDamageLog::lastSelf, &wall);
    EXPECT_EQ(b.GetFlags() & CBikeDynObject::kFlagCrashed, 0u);
    SetDynBikeContactQuery(nullptr);
    wall.owner = nullptr;
    // A steep face while moving up or level: the body is slowed to 2 m/s.
    EXPECT_NEAR(Vec3Length(GameVec(plat::PhysBodyGetLinearVelocity(Body()))), 2.0f, 1e-4f);
    // Without an owner's say the head-on contact crashes the bike (value 2 after the slowing:
    // below 8, so no throw, but the speed is gone).
    plat::PhysBodySetLinearVelocity(Body(), plat::PhysVec3{0, 0, 9});
    result = Group(contact, Body());
    BikeDamageLog::Reset(1);
    CBikeDynObject::OnBikeWheelContacts(result);
    EXPECT_FLOAT_EQ(b.GetSpeed(), 0.0f);
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagCrashed, 0u);
}

TEST_F(BikeTest, ChassisImpactsAndTheLongFall) {
    CBikeDynObject& b = Ridden(10.0f);
    CEnvInstance wall;
    wall.SetDamageCallback(&BikeDamageLog::Handler);
    CDynamicsManager::OwnerEntry entry{&wall, nullptr};
    plat::PhysContact contact;
    contact.elementData = &entry;
    contact.normal = plat::PhysVec3{0, 0, -1};
    plat::PhysPairResult result = Group(contact, Body());
    b.SetThrottle(0.5f);
    BikeDamageLog::Reset(0);
    EXPECT_EQ(CBikeDynObject::OnBikeChassisContacts(result), 0);
    EXPECT_EQ(BikeDamageLog::calls, 1);
    EXPECT_FLOAT_EQ(BikeDamageLog::lastAmount, 10.5f);  // the speed plus the rider's |drive|
    // Head-on at 10 with a rider: crashed but not thrown.
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagCrashed, 0u);
    EXPECT_EQ(b.GetFlags() & CBikeDynObject::kFlagThrown, 0u);
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagShook, 0u);
    // No touch, or no group: nothing.
    result.touch = false;
    BikeDamageLog::Reset();
    EXPECT_EQ(CBikeDynObject::CheckBikeImpacts(result), 1);
    result.touch = true;
    result.keptCount = 0;
    EXPECT_EQ(CBikeDynObject::OnBikeChassisContacts(result), 1);
    EXPECT_EQ(BikeDamageLog::calls, 0);
    // Over 3 s since last grounded: 100 on the bike's own handler, and the contacts stand.
    result.keptCount = 1;
    entry.instance = nullptr;
    instances[0].SetDamageCallback(&BikeDamageLog::Handler);
    plat::PhysBodySetLinearVelocity(Body(), plat::PhysVec3{0, -10, 0});
    b.Update(0.02f);  // falling fast: not grounded
    for (int i = 0; i < 31; ++i) {
        clock->AdvanceMs(100);
    }
    BikeDamageLog::Reset(0);
    contact.normal = plat::PhysVec3{0, 1, 0};
    EXPECT_EQ(CBikeDynObject::OnBikeChassisContacts(result), 1);
    EXPECT_FLOAT_EQ(BikeDamageLog::lastAmount, 100.0f);
    EXPECT_EQ(BikeDamageLog::lastOther, nullptr);
}

TEST_F(BikeTest, BikeAgainstBikeTheAggressorHurtsTheOtherAndMakesItSwerve) {
    Ground();
    CBikeDynObject& a = Make(*BikeRecord(), FVEC3{0, 0, 0}, 0.0f, 0);
    CBikeDynObject& b = Make(*BikeRecord(), FVEC3{-150, 0, 100}, 0.0f, 1);  // at +z side of a? no: b at world -x
    a.SetRidden(1);
    b.SetRidden(1);
    instances[1].SetDamageCallback(&BikeDamageLog::Handler);
    // a drives at 6 m/s toward the point between them; b stands.
    plat::PhysBodySetLinearVelocity(a.GetBody(), plat::PhysVec3{-6, 0, 0});
    plat::PhysContact contact;
    contact.position = plat::PhysVec3{-0.75f, 0.5f, 0.5f};
    plat::PhysPairResult result{};
    result.body1 = a.GetBody();
    result.body2 = b.GetBody();
    result.touch = true;
    result.generated = &contact;
    result.generatedCount = 1;
    result.kept = &contact;
    result.keptCount = 1;
    EXPECT_EQ(CBikeDynObject::OnBikeBikeContacts(result), 1);
    EXPECT_EQ(BikeDamageLog::calls, 1);
    EXPECT_FLOAT_EQ(BikeDamageLog::lastAmount, 6.0f);
    EXPECT_EQ(BikeDamageLog::lastSelf, &instances[1]);
    EXPECT_EQ(BikeDamageLog::lastOther, &instances[0]);
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagSwerve, 0u);
    // a lies at +x of b: b's body z axis is world -x, so a is on b's negative side.
    EXPECT_EQ(b.GetFlags() & CBikeDynObject::kFlagSwervePositive, 0u);
    EXPECT_NE(a.GetFlags() & CBikeDynObject::kFlagShook, 0u);
    EXPECT_EQ(a.GetFlags() & CBikeDynObject::kFlagSwerve, 0u);
}

TEST_F(BikeTest, TheKickProbeSwervesABikeBesideItAndIgnoresEverythingElse) {
    // b stands 1 m to the +x of a (a's body -z side, its kick side 2).
    CBikeDynObject& a = Make(*BikeRecord(), FVEC3{0, 0, 0}, 0.0f, 0);
    CBikeDynObject& b = Make(*BikeRecord(), FVEC3{100, 0, 0}, 0.0f, 1);
    instances[1].SetDamageCallback(&BikeDamageLog::Handler);
    const struct {
        const char* what;
        uint8_t side;
        bool kicked;
    } cases[] = {{"kick to the empty side", 1, false}, {"no kick", 0, false}, {"kick toward b", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BikeDamageLog::Reset();
        a.kickSide = c.side;
        a.KickProbe();
        EXPECT_EQ(BikeDamageLog::calls, c.kicked ? 1 : 0);
        EXPECT_EQ((b.GetFlags() & CBikeDynObject::kFlagSwerve) != 0, c.kicked);
    }
    EXPECT_FLOAT_EQ(BikeDamageLog::lastAmount, 8.0f);
    EXPECT_EQ(BikeDamageLog::lastOther, &instances[0]);
    // The probe at chassis height hit b's box: b's rider is thrown away from a.
    const uint32_t crash = CBikeDynObject::kFlagCrashed | CBikeDynObject::kFlagThrown;
    EXPECT_EQ(b.GetFlags() & crash, crash);
    EXPECT_NEAR(b.GetThrownVelocity().x, 400.0f, 1.0f);
    // a lies at -x of b, b's +z side.
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagSwervePositive, 0u);
    // While b swerves, another kick tells its handler nothing.
    BikeDamageLog::Reset();
    a.KickProbe();
    EXPECT_EQ(BikeDamageLog::calls, 0);
}

TEST_F(BikeTest, AKickThatFindsItsOwnBikeDoesNothing) {
    // A chassis 1.2 m wide: the probe starts inside the kicker's own box.
    CBikeDynObject& a = Make(*BikeRecord(2, 120.0f), FVEC3{0, 0, 0}, 0.0f, 0);
    instances[0].SetDamageCallback(&BikeDamageLog::Handler);
    a.kickSide = 1;
    a.KickProbe();
    EXPECT_EQ(BikeDamageLog::calls, 0);
    EXPECT_EQ(a.GetFlags() & (CBikeDynObject::kFlagSwerve | CBikeDynObject::kFlagCrashed), 0u);
}

TEST_F(BikeTest, WheelDustOnDustySurfacesSharedCountdownAndGates) {
    TestParticleRing ring;
    CBikeDynObject& b = Ridden(3.0f);
    instances[0].renderStamp = CEnvInstance::s_renderFrame;  // drawn in this pass
    CEnvInstance ground;
    _SURFACEPROP dusty;
    dusty.flags = 0x40;
    dusty.words[0] = 0x80C0A060u;
    _SURFACEPROP plain;
    const plat::PhysModelPair pair{b.GetWheel(1).model.GetModel(), nullptr};
    const auto touch = [&](const _SURFACEPROP* surface, CEnvInstance* instance) {
        CDynamicsManager::OwnerEntry entry{instance, surface};
        plat::PhysContact contact;
        contact.normal = plat::PhysVec3{0, 1, 0};
        contact.position = plat::PhysVec3{1, 0, 2};
        contact.penetration = 0.01f;
        contact.first = &contact;
        contact.elementData = &entry;
        const uint32_t before = ring->GetLiveCount();
        CBikeDynObject::OnBikeWheelContact(pair, contact);
        return ring->GetLiveCount() - before;
    };
    clock->AdvanceMs(300);  // a frame longer than the first 0.25 s
    EXPECT_EQ(touch(&plain, &ground), 0u);
    EXPECT_FLOAT_EQ(CBikeDynObject::DustCountdown(), 0.25f) << "a surface without dust leaves the countdown";
    EXPECT_EQ(touch(&dusty, nullptr), 0u) << "no instance, no dust";
    ASSERT_EQ(touch(&dusty, &ground), 1u);
    const CParticle* dust = nullptr;
    for (uint32_t i = 0; i < ring->GetCapacity(); ++i) {
        const CParticle* p = ring->Particle(i);
        if (p->State() != CParticle::STATE_FREE) {
            dust = p;
        }
    }
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->kind, PT_DUST_SWIRL);
    EXPECT_FLOAT_EQ(dust->position.x, 100.0f);
    EXPECT_FLOAT_EQ(dust->position.z, 200.0f);
    EXPECT_EQ(dust->colour, 0x80C0A060u);
    EXPECT_EQ(dust->lifetime, 5000u);
    EXPECT_GE(dust->direction.y, 0.0f);
    EXPECT_LE(dust->direction.y, 10.0f);
    // The countdown starts again between 0.1 and 0.5 s (no kick possible at this steering).
    EXPECT_GE(CBikeDynObject::DustCountdown(), 0.1f);
    EXPECT_LE(CBikeDynObject::DustCountdown(), 0.5f);
    clock->AdvanceMs(20);
    EXPECT_EQ(touch(&dusty, &ground), 0u) << "rate-limited";
    // A bike not drawn in the last two passes raises none.
    for (int i = 0; i < 5; ++i) {
        clock->AdvanceMs(300);
    }
    instances[0].renderStamp = CEnvInstance::s_renderFrame - 2;
    EXPECT_EQ(touch(&dusty, &ground), 0u);
    instances[0].renderStamp = CEnvInstance::s_renderFrame;
    // Slower than 0.5 m/s: the countdown runs but no dust.
    plat::PhysBodySetLinearVelocity(Body(), plat::PhysVec3{0, 0, 0.3f});
    uint32_t slow = 0;
    for (int i = 0; i < 3; ++i) {
        slow += touch(&dusty, &ground);  // 0.9 s of frames: the countdown runs out at least once
    }
    EXPECT_EQ(slow, 0u);
}

TEST_F(BikeTest, ImpactsWreckAndSwitchingOff) {
    CBikeDynObject& b = Ridden(6.0f);
    // An impact throws only a bike with a rider on it.
    b.OnImpact();
    const uint32_t crash = CBikeDynObject::kFlagCrashed | CBikeDynObject::kFlagThrown;
    EXPECT_EQ(b.GetFlags() & crash, crash);
    EXPECT_FLOAT_EQ(b.GetSpeed(), 0.0f);
    EXPECT_NEAR(b.GetThrownVelocity().z, 600.0f, 1e-3f);
    CBikeDynObject& riderless = Make(*BikeRecord(), FVEC3{500, 0, 0}, 0.0f, 1);
    riderless.OnImpact();
    EXPECT_EQ(riderless.GetFlags() & crash, 0u);
    // Wrecked: the chassis stands for the instance without a body; a sleeping wreck stays asleep.
    riderless.Wreck();
    const auto* owner =
        static_cast<const CDynModelOwner*>(plat::PhysModelGetUserData(riderless.GetChassisModel().GetModel()));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->instance, &instances[1]);
    EXPECT_EQ(owner->body, nullptr);
    riderless.SetRider(1);
    riderless.SetRider(0);  // would tip over and wake
    plat::PhysBodyDisable(Body(1));
    riderless.PostStep(0.02f);
    EXPECT_EQ(riderless.IsAwake(), 0);
    // Switched off: the chassis leaves the space, the wheels stay; on again, the exclusions return.
    b.Enable(0);
    EXPECT_FALSE(plat::PhysSpaceContains(b.GetChassisModel().GetModel()));
    EXPECT_TRUE(plat::PhysSpaceContains(b.GetWheel(0).model.GetModel()));
    EXPECT_NE(b.GetFlags() & CDynObject::kFlagDisabled, 0u);
    b.Enable(1);
    EXPECT_TRUE(plat::PhysSpaceContains(b.GetChassisModel().GetModel()));
    EXPECT_TRUE(plat::PhysSpaceIsPairDisabled(b.GetChassisModel().GetModel(), b.GetWheel(1).model.GetModel()));
    EXPECT_EQ(b.IgnoreCollisionWith(&riderless.GetChassisModel()), 2);
    EXPECT_TRUE(plat::PhysSpaceIsPairDisabled(riderless.GetChassisModel().GetModel(), b.GetWheel(1).model.GetModel()));
}

TEST_F(BikeTest, SaveRoundTripPutsTheBikeBack) {
    Ground();
    CBikeDynObject& b = Make(*BikeRecord());
    b.SetRidden(1);
    b.SetRider(1);
    b.SetThrottle(0.5f);
    Run(1.5f);
    const plat::PhysQuat q = b.GetOrientation();
    const int awake = b.IsAwake();
    FVEC3 linear, angular;
    float speed = 0.0f;
    b.GetMotion(linear, angular, speed);
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(Body());
    b.SetOrientation(plat::PhysQuat{});
    b.SetMotion(FVEC3{}, FVEC3{}, 0.0f);
    b.SetMotion(linear, angular, speed);
    b.SetOrientation(q);
    b.Freeze(awake);
    const plat::PhysQuat back = b.GetOrientation();
    EXPECT_GT(std::fabs(back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z), std::cos(0.5f * kPiF / 360.0f));
    const plat::PhysVec3 now = plat::PhysBodyGetPosition(Body());
    EXPECT_NEAR(now.x, at.x, 0.001f);
    EXPECT_NEAR(now.z, at.z, 0.001f);
    EXPECT_FLOAT_EQ(b.GetSpeed(), speed);
    EXPECT_GT(speed, 2.0f);
    // Not awake when saved: the pose is handed on once and the body sleeps.
    b.Freeze(0);
    EXPECT_EQ(b.IsAwake(), 0);
}

// ---- Sanity on flat ground ------------------------------------------------------------------

class BikeSanityTest : public BikeTest {};

TEST_F(BikeSanityTest, RiddenAtFullThrottleItReachesItsTopSpeedUpright) {
    Ground();
    CBikeDynObject& b = Make(*BikeRecord());
    b.SetRidden(1);
    b.SetRider(1);
    b.SetThrottle(1.0f);
    float lowestUp = 1.0f;
    for (int i = 0; i < 8; ++i) {
        b.SetThrottle(1.0f);
        Run(0.5f);
        lowestUp = std::min(lowestUp, Row(Body(), 1).y);
    }
    const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(Body());
    EXPECT_GT(v.z, 0.8f * 12.0f);
    EXPECT_LT(std::fabs(v.x), 1.0f);
    EXPECT_GT(lowestUp, 0.95f);
    EXPECT_LT(plat::PhysBodyGetPosition(Body()).y, 1.0f) << "still on the ground";
}

TEST_F(BikeSanityTest, FullSteerAtEightCircles) {
    Ground();
    CBikeDynObject& b = Make(*BikeRecord());
    b.SetRidden(1);
    b.SetRider(1);
    b.SetThrottle(8.0f / 12.0f);
    Run(2.0f);
    const plat::PhysVec3 start = plat::PhysBodyGetPosition(Body());
    float farthest = 0.0f;
    float turned = 0.0f;
    FVEC3 heading = Row(Body(), 0);
    for (int i = 0; i < 200; ++i) {
        b.SetSteering(1.0f, 1);
        b.SetThrottle(8.0f / 12.0f);
        Run(0.02f);
        const FVEC3 now = Row(Body(), 0);
        turned += std::asin(std::clamp(Vec3Cross(heading, now).y, -1.0f, 1.0f));
        heading = now;
        const plat::PhysVec3 at = plat::PhysBodyGetPosition(Body());
        farthest = std::max(farthest, std::hypot(at.x - start.x, at.z - start.z));
    }
    EXPECT_GT(std::fabs(turned), 2.0f * kPiF) << "a full circle in 4 s";
    EXPECT_LT(farthest, 20.0f) << "round a circle: a straight run would be 32 m";
    EXPECT_GT(Row(Body(), 1).y, 0.7f) << "leaning, not lying";
}

TEST_F(BikeSanityTest, LeftAloneItTipsOntoItsSideAndSleeps) {
    Ground();
    CBikeDynObject& b = Make(*BikeRecord());
    b.SetRider(1);
    Run(1.0f);
    EXPECT_GT(Row(Body(), 1).y, 0.99f);
    b.SetRider(0);
    Run(6.0f);
    EXPECT_NEAR(TiltDegrees(Body()), 70.0f, 1.0f);
    EXPECT_EQ(b.IsAwake(), 0);
    EXPECT_NE(b.GetFlags() & CBikeDynObject::kFlagSettled, 0u);
}

}  // namespace biketest
