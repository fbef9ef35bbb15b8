// The car: its drive, brake, steering and part tables, its wheel contacts fed by hand, and coarse
// physical sanity on flat ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "dynamics/DynDataRecord.h"
#include "dynamics/WheeledDynObject.h"
#include "tests/unit/VehicleRecordSupport.h"
#include "render/SurfaceProp.h"
#include "tests/unit/DynamicsTestSupport.h"
#include "tests/unit/ParticleTestSupport.h"
#include "world/EnvInstance.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"

namespace {

// The wheeled-vehicle record's cells, as the ".dyn" format lays them out.
struct CarCells {
    // Cell indices into the record. The sizes and offsets take three cells each and the suspension
    // five. Wheels and parts are blocks repeated from their first cell, so field k of wheel i is
    // at wheels + kDynWheelCells * i + k.
    static constexpr int driveTorque = 0, riddenTorque = 1, steeringLock = 2, partHeight = 3, chassisMass = 4;
    static constexpr int chassisSize = 5, centreOfMass = 8, collisionSize = 11, collisionOffset = 14;
    static constexpr int suspension = 17, groundSlip = 22, softnessA = 23, softnessB = 25, length = 26;
    static constexpr int wheelMass = 27, drivingFriction = 28, friction = 29, wheelCount = 30, wheels = 31;
    static constexpr int partCount = 109, parts = 110;
};

void Set3(CDynDataRecord& r, int cell, float a, float b, float c) {
    r.SetF(cell, a);
    r.SetF(cell + 1, b);
    r.SetF(cell + 2, c);
}

struct WheelSpec {
    // Bits used here: 0x1 driven, 0x2 steered, 0x10 slave. A front wheel with both of the first
    // two is 3.
    int flags;
    float steerFactor;
    // Index of the wheel whose spin a slave copies; it has no effect in the tests whose wheels are
    // not slaves.
    int linked;
    float side, height, along;  // data order (side, up, forward), world units
};

// A 2.6 m car on four 35 cm wheels (front steered and driven, rear driven) and, when asked, two doors.
std::unique_ptr<CDynDataRecord> CarRecord(int parts = 0, const WheelSpec* wheels = nullptr, int wheelCount = 4) {
    // Two wheels lie 130 ahead of the centre of mass and two 130 behind it, so each carries a
    // quarter of the chassis, which the suspension test counts on.
    static const WheelSpec kFour[] = {
        {3, 1.0f, 0, 80, 35, 130}, {3, 1.0f, 0, -80, 35, 130}, {1, 0.0f, 0, 80, 35, -130}, {1, 0.0f, 0, -80, 35, -130}};
    // A caller that passes its own wheels must pass their count as well, since the loop below
    // reads that many from the array.
    if (wheels == nullptr) {
        wheels = kFour;
    }
    auto r = std::make_unique<CDynDataRecord>(DYN_CAR, DynRecordCells(DYN_CAR));
    // The two torques differ so that a test can tell which one SetRidden has picked.
    r->SetF(CarCells::driveTorque, 20);
    r->SetF(CarCells::riddenTorque, 30);
    r->SetF(CarCells::steeringLock, 0.5f);
    r->SetF(CarCells::partHeight, 40);
    r->SetF(CarCells::chassisMass, 80);
    // Lengths in the record are in world units, 100 to the metre: this chassis is 1.8 m wide, 1.4
    // m high and 4 m long.
    Set3(*r, CarCells::chassisSize, 180, 140, 400);
    Set3(*r, CarCells::centreOfMass, 0, 40, 0);
    Set3(*r, CarCells::collisionSize, 180, 80, 400);
    Set3(*r, CarCells::collisionOffset, 0, 30, 0);
    // The first is the travel, 0.3 m in the physics world, then the softness of the limits and the
    // damping factor; the suspension test derives its expected values from these.
    const float suspension[5] = {30, 0.1f, 0.3f, 0.5f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        r->SetF(CarCells::suspension + i, suspension[i]);
    }
    r->SetF(CarCells::groundSlip, 0.01f);
    // Two different softnesses, so that the contact test can see which of them a wheel was given.
    r->SetF(CarCells::softnessA, 0.002f);
    r->SetF(CarCells::softnessB, 0.003f);
    r->SetF(CarCells::length, 260);
    r->SetF(CarCells::wheelMass, 10);
    r->SetF(CarCells::drivingFriction, 50);
    // With -1 here, the contact test expects unlimited friction (FLT_MAX) while the car stands.
    r->SetF(CarCells::friction, -1);
    r->SetI(CarCells::wheelCount, wheelCount);
    for (int i = 0; i < wheelCount; ++i) {
        const int base = CarCells::wheels + kDynWheelCells * i;
        r->SetI(base, wheels[i].flags);
        // The radius. The slave test overwrites this cell to get a wheel twice as big.
        r->SetF(base + 1, 35);
        r->SetF(base + 2, wheels[i].steerFactor);
        r->SetI(base + 3, wheels[i].linked);
        Set3(*r, base + 4, wheels[i].side, wheels[i].height, wheels[i].along);
        r->SetF(base + 7, 35);
    }
    r->SetI(CarCells::partCount, parts);
    for (int i = 0; i < parts; ++i) {
        const int base = CarCells::parts + kDynCarPartCells * i;
        // The first part hangs on one side and any other on the opposite side, so two can be told
        // apart by position; a third would lie on top of the second.
        Set3(*r, base, i == 0 ? 90.0f : -90.0f, 0, 40);
        r->SetF(base + 3, 60);  // open, degrees
        r->SetF(base + 4, 0);   // closed
        r->SetF(base + 5, 0);   // axis tilt
    }
    return r;
}

// Holds one car at a time, driven through the base fixture's manager, clock and world. The car
// moves the instance `chassis`. A test without Ground() leaves the car in free air, which suits
// checks of tables and joints; driving tests need the ground first.
class CarTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        dyntest::DynamicsWorldTest::SetUp();
        CWheeledDynObject::CreateMaterials();
    }
    void TearDown() override {
        // The ground and the car go before the base class is torn down, because both were made in
        // the world that it keeps.
        if (ground != nullptr) {
            plat::PhysModelDestroy(ground);
        }
        car.reset();
        dyntest::DynamicsWorldTest::TearDown();
    }
    CWheeledDynObject& Make(const CDynDataRecord& record, const FVEC3& at = FVEC3{0, 0, 0}, float yaw = 0.0f) {
        // The new car is built before the assignment destroys the old one, so for a moment both
        // exist. A test that wants the old one gone first resets it itself.
        car = std::make_unique<CWheeledDynObject>();
        car->Init(at, FVEC3{0, yaw, 0}, &chassis, record, 1);
        // Registered with the manager so that Run steps it; tests that call Update directly do
        // without stepping the world.
        manager->AddObject(car.get());
        return *car;
    }
    void Ground() { ground = FlatGround(); }
    void Run(float seconds) { RunSeconds(seconds); }
    // The body's position is the centre of mass in metres, not the model's origin in world units
    // that the instance reports.
    plat::PhysVec3 Position() const { return plat::PhysBodyGetPosition(car->GetChassisBody()); }

    CEnvInstance chassis;
    std::unique_ptr<CWheeledDynObject> car;
    // Null until a test calls Ground(); TearDown then destroys it.
    plat::PhysModel* ground = nullptr;
};

// The car's steering feedback and its steering position read the joint's angle by the right-hand
// rule about the steering axis; the motor must turn the same way.
TEST(CarWheelJointTest, SteeringAngleAndMotorFollowTheRightHandRule) {
    // A bare world with two free bodies and the joint between them, so the sign of the angle is
    // checked without the car's own steering code.
    plat::PhysWorld* world = plat::PhysWorldCreate(10, 10);
    plat::PhysBody* chassis = plat::PhysBodyCreate(world);
    plat::PhysBody* wheel = plat::PhysBodyCreate(world);
    plat::PhysBodySetPosition(wheel, plat::PhysVec3{1, 0, 0});
    plat::PhysJoint* joint = plat::PhysCarWheelCreate(world, chassis, wheel, plat::PhysVec3{1, 0, 0},
                                                      plat::PhysVec3{0, 1, 0}, plat::PhysVec3{1, 0, 0});
    // A quaternion holds half the angle, so 0.15 goes into the cosine and sine for a turn of 0.3.
    plat::PhysBodySetQuaternion(wheel, plat::PhysQuat{std::cos(0.15f), 0, std::sin(0.15f), 0});  // +0.3 about +y
    EXPECT_NEAR(plat::PhysCarWheelGetSteeringAngle(joint), 0.3f, 1e-4f);
    // Back to no turn, so that any angle found after the step comes from the motor alone.
    plat::PhysBodySetQuaternion(wheel, plat::PhysQuat{});
    plat::PhysCarWheelSetSteeringMotor(joint, 1.0f, 100.0f);
    plat::PhysWorldStep(world, 0.1f);
    // The difference is taken because the chassis is free as well and the motor turns it the
    // opposite way.
    EXPECT_GT(plat::PhysBodyGetAngularVelocity(wheel).y - plat::PhysBodyGetAngularVelocity(chassis).y, 0.5f);
    // At 1 rad/s a step of 0.1 s gives about 0.1 rad, so half of that proves the direction with
    // room to spare.
    EXPECT_GT(plat::PhysCarWheelGetSteeringAngle(joint), 0.05f);
    // The joint goes before the bodies it connects, and the world last.
    plat::PhysJointDestroy(joint);
    plat::PhysBodyDestroy(wheel);
    plat::PhysBodyDestroy(chassis);
    plat::PhysWorldDestroy(world);
}

TEST(CarTableTest, TorqueSplitAndLowSpeedBoost) {
    // Negative force is forward, as SetThrottle stores it. The result keeps the sign of the force
    // and scales it by a share that depends on the flags, so front and rear wheels trade places
    // between forward and reverse.
    const struct {
        int flags;
        float force;
        float torque;
    } torques[] = {
        {0x3, -1.0f, -1.0f},   // steered and driven, forward: full
        {0x3, 1.0f, 0.75f},    // reverse: three quarters
        {0x1, -1.0f, -0.75f},  // driven only, forward: three quarters
        {0x1, 1.0f, 1.0f},     // reverse: full
        {0x2, -1.0f, 0.0f},    // steered only
        {0x10, -1.0f, 0.0f},   // slave
    };
    for (const auto& t : torques) {
        SCOPED_TRACE(t.flags);
        EXPECT_FLOAT_EQ(CWheeledDynObject::WheelTorque(t.flags, t.force), t.torque);
    }
    // Speed and expected factor: 2 at rest, falling in a straight line to 1 at 2 m/s and staying
    // there. The sign of the speed does not matter: both 1 and -1 give 1.5.
    const float boosts[][2] = {{0.0f, 2.0f}, {1.0f, 1.5f}, {-1.0f, 1.5f}, {2.0f, 1.0f}, {9.0f, 1.0f}};
    for (const auto& b : boosts) {
        EXPECT_FLOAT_EQ(CWheeledDynObject::DriveBoost(b[0]), b[1]) << b[0];
    }
}

TEST(CarTableTest, GripBySlopeDriveAndRider) {
    // The limit lies at a normal of cos 45 = 0.707, so 0.70 loses all grip and 0.72 keeps it.
    // Under drive the slope costs half of the shortfall: 1 - 0.5 x 0.163961 = 0.91802.
    const struct {
        float ny, drive;
        bool ridden, level;
        float grip;
    } grips[] = {
        {0.70f, 0.0f, false, false, 0.0f},  // steeper than 45 degrees
        {0.72f, 0.0f, true, true, 1.0f},    // standing: full
        {1.0f, -1.0f, false, false, 1.0f},  // driven but neither ridden nor the level flag
        {0.72f, -1.0f, true, false, 1.0f - 0.5f * (1.0f - 0.8360390f)},
        {0.72f, -1.0f, false, true, 1.0f - 0.5f * (1.0f - 0.8360390f)},
        {1.0f, -1.0f, true, false, 1.0f},
    };
    for (const auto& g : grips) {
        SCOPED_TRACE(g.ny);
        EXPECT_NEAR(CWheeledDynObject::GripFactor(g.ny, g.drive, g.ridden, g.level), g.grip, 1e-5f);
    }
}

TEST_F(CarTest, InitSizesTheSuspensionFromTheDataAndLocksUnsteeredWheels) {
    CWheeledDynObject& c = Make(*CarRecord());
    ASSERT_EQ(c.WheelCount(), 4);
    // t = 0.3 m, mw = 80 x 0.25 = 20 (centre of mass on the axle line), g = 9.81.
    const float kp = 2.0f * 9.81f * 20.0f / (0.5f * 0.3f);
    // With these data kp = 392.4 / 0.15 = 2616, and the damping is 0.3 x sqrt(20 x 2616), about
    // 68.6.
    const float kd = 0.3f * std::sqrt(20.0f * kp);
    for (int i = 0; i < 4; ++i) {
        const plat::PhysSuspension s = plat::PhysCarWheelGetSuspension(c.GetWheel(i).joint);
        EXPECT_NEAR(s.stiffness, kp, kp * 1e-5f);
        EXPECT_NEAR(s.damping, kd, kd * 1e-5f);
        // The limits are half the 0.3 m travel to either side of the wheel's place.
        EXPECT_NEAR(s.low, -0.15f, 1e-6f);
        EXPECT_NEAR(s.high, 0.15f, 1e-6f);
        EXPECT_NEAR(s.limitSoftness, 0.1f, 1e-6f);
    }
    // Wheel offsets are from the centre of mass, in body space (forward first).
    EXPECT_NEAR(c.GetWheel(0).offset.x, 1.3f, 1e-5f);
    // Side, up, forward (80, 35, 130) in the data becomes forward, up, side in the body: (1.3,
    // -0.05, 0.8). The height is negative because the wheel's centre lies 5 cm below the centre of
    // mass.
    EXPECT_NEAR(c.GetWheel(0).offset.y, 0.35f - 0.4f, 1e-5f);
    EXPECT_NEAR(c.GetWheel(0).offset.z, 0.8f, 1e-5f);
    EXPECT_EQ(c.GetFlags() & 0x3u, 0x1u);
}

TEST_F(CarTest, BrakeFollowsDriveAndSpeed) {
    CWheeledDynObject& c = Make(*CarRecord());
    plat::PhysBody* body = c.GetChassisBody();
    // The rows are one sequence on one car, and the brake keeps its state between them. The third
    // row, 3 m/s with the brake still on, holds only because the second engaged it; reordering the
    // rows changes their expected values.
    const struct {
        const char* what;
        float drive;
        float speed;
        float damping, brake;
    } steps[] = {
        {"rolling free above 0.5 m/s", 0.0f, 1.0f, 10.0f, 0.0f},
        {"at 0.5 m/s the brake holds", 0.0f, 0.5f, 0.2f, 10.0f},
        {"once braking, speed changes nothing", 0.0f, 3.0f, 0.2f, 10.0f},
        {"any drive releases", 0.3f, 3.0f, 0.2f, 0.0f},
        {"released again above 0.5 m/s", 0.0f, 3.0f, 10.0f, 0.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        c.drive = s.drive;
        // Set anew for each row, so that the speed seen by Update is the row's own and not what
        // the previous one left.
        plat::PhysBodySetLinearVelocity(body, plat::PhysVec3{s.speed, 0, 0});
        c.Update(0.02f);
        EXPECT_FLOAT_EQ(c.GetAngularDampingNow(), s.damping);
        EXPECT_FLOAT_EQ(c.GetBrake(), s.brake);
    }
}

TEST_F(CarTest, SteeredWheelsTurnTowardHalfTheLockAtMostTwoRadiansPerSecond) {
    // In the air, so that no tyre friction holds the wheels.
    CWheeledDynObject& c = Make(*CarRecord());
    c.SetSteering(1.0f);
    Run(0.1f);
    const float early = plat::PhysCarWheelGetSteeringAngle(c.GetWheel(0).joint);
    EXPECT_GT(early, 0.0f);
    // At 2 rad/s a wheel can turn 0.2 rad in 0.1 s; the 0.02 is slack for the solver.
    EXPECT_LE(early, 2.0f * 0.1f + 0.02f);
    Run(1.0f);
    for (int i = 0; i < 2; ++i) {
        // Full steering with a lock of 0.5 rad aims at half of it, 0.25 rad, which one more second
        // reaches easily.
        EXPECT_NEAR(plat::PhysCarWheelGetSteeringAngle(c.GetWheel(i).joint), 0.25f, 0.03f);
    }
    EXPECT_NEAR(plat::PhysCarWheelGetSteeringAngle(c.GetWheel(2).joint), 0.0f, 0.01f);
    // The position is the angle as a share of the lock, with the opposite sign: -0.25 / 0.5 =
    // -0.5.
    EXPECT_NEAR(c.GetSteeringPosition(), -0.5f, 0.06f);
}

TEST_F(CarTest, ASlaveWheelCopiesItsLinkedWheelsSpinByRadius) {
    const WheelSpec wheels[] = {{3, 1.0f, 0, 80, 35, 130}, {0x10, 0.0f, 0, -80, 35, 130}};
    auto record = CarRecord(0, wheels, 2);
    // Field 1 of the second wheel's block. Both wheels must cover the same ground, so 4 rad/s at
    // radius 35 becomes 4 x 35 / 70 = 2 rad/s at radius 70.
    record->SetF(CarCells::wheels + kDynWheelCells + 1, 70);  // the slave is twice as big
    CWheeledDynObject& c = Make(*record);
    plat::PhysBodySetAngularVelocity(c.GetWheel(0).body, plat::PhysVec3{4, 0, 0});
    // The slave's spin is written during Update, from what its linked wheel has at that moment.
    c.Update(0.02f);
    const plat::PhysVec3 spin = plat::PhysBodyGetAngularVelocity(c.GetWheel(1).body);
    EXPECT_FLOAT_EQ(spin.x, 2.0f);
}

TEST_F(CarTest, SetRiddenReturnsTheOppositeOnChangeAndPicksTheTorque) {
    CWheeledDynObject& c = Make(*CarRecord());
    // In this sequence the result equals the state before the call: 0, 0, 1, 1. A caller must not
    // read it as the new state or as success.
    EXPECT_EQ(c.SetRidden(0), 0);
    EXPECT_FLOAT_EQ(c.driveTorque, 20.0f);
    EXPECT_EQ(c.SetRidden(1), 0);
    EXPECT_NE(c.GetFlags() & CWheeledDynObject::kFlagRidden, 0u);
    EXPECT_FLOAT_EQ(c.driveTorque, 30.0f);
    EXPECT_EQ(c.SetRidden(1), 1);
    EXPECT_EQ(c.SetRidden(0), 1);
    EXPECT_FLOAT_EQ(c.driveTorque, 20.0f);
}

TEST_F(CarTest, ControlsThatAreNotFiniteAreTakenAsZero) {
    CWheeledDynObject& c = Make(*CarRecord());
    // The value returned is the one taken, so a NaN comes back as 0 and does not reach the joints.
    EXPECT_EQ(c.SetSteering(NAN), 0.0f);
    c.SetThrottle(INFINITY);
    EXPECT_EQ(c.drive, 0.0f);
    c.SetThrottle(0.5f);
    // Throttle is stored with its sign turned, which is why forward drive is negative throughout
    // these tests.
    EXPECT_EQ(c.drive, -0.5f);
    EXPECT_GE(reports.size(), 2u);
}

TEST_F(CarTest, PartsSwingAtOneAndAHalfRadiansPerSecondAndWakeTheCar) {
    CWheeledDynObject& c = Make(*CarRecord(2));
    ASSERT_EQ(c.PartCount(), 2);
    // Bad indices change nothing.
    for (const int bad : {2, 127, -1}) {
        // The index is a signed byte, so the tries cover one past the end, the largest value and a
        // negative one.
        c.ClosePart(static_cast<int8_t>(bad));
    }
    EXPECT_EQ(c.GetPart(0).target, 0);
    // The doors hang on opposite sides: points far out on either side find different doors.
    const bool apartAlongX = c.FindNearestPart(1000, 0, 0) != c.FindNearestPart(-1000, 0, 0);
    const bool apartAlongZ = c.FindNearestPart(0, 0, 1000) != c.FindNearestPart(0, 0, -1000);
    EXPECT_TRUE(apartAlongX || apartAlongZ);
    const uint8_t near0 = c.FindNearestPart(0, 0, 1000);
    EXPECT_LT(near0, 2);
    const int opened = c.OpenNearestPart(0, 0, 1000);
    EXPECT_EQ(opened, near0);
    // The index 1 - opened names the other door, which works because the record has exactly two.
    EXPECT_EQ(c.GetPart(1 - opened).moving, 1);  // still finishing Init's close
    // A reference to the live part, so the checks after each Update see its current angle and not
    // a copy.
    const CWheeledDynObject::Part& part = c.GetPart(opened);
    EXPECT_EQ(part.target, 1);
    EXPECT_EQ(part.moving, 1);
    // Put to sleep on purpose: a sleeping body would not follow its door, so a moving part has to
    // enable it again.
    plat::PhysBodyDisable(c.GetChassisBody());
    c.Update(0.1f);
    // One step of 0.1 s at 1.5 rad/s.
    EXPECT_NEAR(part.angle, 0.15f, 1e-6f);
    EXPECT_TRUE(plat::PhysBodyIsEnabled(c.GetChassisBody()));
    // The door needs 1.047 rad, reached after 0.7 s. The steps beyond that show that it stops
    // exactly at its open angle and does not overshoot.
    for (int i = 0; i < 20; ++i) {
        c.Update(0.1f);
    }
    EXPECT_NEAR(part.angle, 60.0f * 3.14159265f / 180.0f, 1e-5f);
    EXPECT_EQ(part.moving, 0);
    c.ClosePart(static_cast<int8_t>(opened));
    EXPECT_EQ(part.target, 0);
    EXPECT_EQ(part.moving, 1);
}

TEST_F(CarTest, WithoutPartsOrSteeredWheelsTheQueriesGiveTheirNeutralValues) {
    const WheelSpec wheels[] = {{1, 0.0f, 0, 80, 35, 130}, {1, 0.0f, 0, -80, 35, -130}};
    CWheeledDynObject& c = Make(*CarRecord(0, wheels, 2));
    // 255 is the answer for no part, in an unsigned byte. OpenNearestPart returns an int, so only
    // its low byte is compared below.
    EXPECT_EQ(c.FindNearestPart(0, 0, 0), 255);
    EXPECT_EQ(c.OpenNearestPart(0, 0, 0) & 0xff, 255);
    // Closing a part that does not exist must be harmless.
    c.ClosePart(0);
    EXPECT_EQ(c.GetSteeringPosition(), 0.0f);
}

TEST_F(CarTest, WheelContactFilters) {
    plat::PhysContact first;
    first.penetration = 0.01f;
    first.normal = plat::PhysVec3{0, 1, 0};
    // The first contact of a pair refers to itself; later ones refer to it, and their normals are
    // compared with its normal.
    first.first = &first;
    const plat::PhysModelPair pair{nullptr, nullptr};
    EXPECT_EQ(CWheeledDynObject::OnWheelContact(pair, first), 1);
    // A later contact is kept only if it is deep enough and its normal differs enough from the
    // first. The measure is the dot product with (0, 1, 0), here simply y: 0.6 passes and 0.61 is
    // dropped as nearly the same direction.
    const struct {
        float penetration;
        plat::PhysVec3 normal;
        int kept;
    } later[] = {
        {0.0005f, {0, 1, 0}, 0},              // too shallow
        {0.01f, {0, 0.6f, 0.8f}, 1},          // exactly 0.6: kept
        {0.01f, {0, 0.61f, 0.7924f}, 0},      // within 53 degrees of the first
        {0.01f, {1, 0, 0}, 1},                // well apart
    };
    for (const auto& l : later) {
        plat::PhysContact c;
        c.penetration = l.penetration;
        c.normal = l.normal;
        c.index = 1;
        c.first = &first;
        EXPECT_EQ(CWheeledDynObject::OnWheelContact(pair, c), l.kept) << l.normal.z;
    }
}

TEST_F(CarTest, WheelContactsGetGripFrictionSlipAndSoftness) {
    CWheeledDynObject& c = Make(*CarRecord());
    const struct {
        const char* what;
        bool ridden;
        float drive;
        float ny;  // of the ground's normal
        float friction1, friction2, slip1;
    } cases[] = {
        {"standing", false, 0.0f, 0.9f, FLT_MAX, FLT_MAX, 0.0f},
        {"ridden and driving on the flat", true, -1.0f, 1.0f, FLT_MAX, 50.0f, 0.0f},
        {"steeper than 45 degrees", false, 0.0f, 0.70f, 0.0f, FLT_MAX, 5.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Rider and drive are set for each row because the rows share one car and would otherwise
        // inherit the last row's state.
        c.SetRidden(k.ridden ? 1 : 0);
        c.drive = k.drive;
        // The spin is the same in each row, and so is the expected slip2; what changes between
        // rows comes from slope, rider and drive.
        plat::PhysBodySetAngularVelocity(c.GetWheel(1).body, plat::PhysVec3{0, 0, 20});
        plat::PhysContact contact;
        // Completes the normal to unit length: for 0.9 the side is sqrt(1 - 0.81) = 0.436.
        const float side = std::sqrt(1.0f - k.ny * k.ny);
        contact.normal = plat::PhysVec3{side, k.ny, 0};  // pushes the wheel out of the ground
        contact.penetration = 0.01f;
        // Built by hand as the collision step would hand it over: one contact that is both
        // generated and kept, with wheel 1 as the body that touches.
        plat::PhysPairResult result{};
        result.body1 = c.GetWheel(1).body;
        result.touch = true;
        result.generated = &contact;
        result.generatedCount = 1;
        result.kept = &contact;
        result.keptCount = 1;
        EXPECT_EQ(CWheeledDynObject::OnWheelContacts(result), 1);
        EXPECT_FLOAT_EQ(contact.params.friction1, k.friction1);
        // On the flat only the second direction takes the record's driving friction of 50. On the
        // steep slope the first direction loses all friction and gains slip, so the wheel slides.
        EXPECT_FLOAT_EQ(contact.params.friction2, k.friction2);
        EXPECT_NEAR(contact.params.slip1, k.slip1, 1e-6f);
        EXPECT_NEAR(contact.params.slip2, 0.02f, 1e-6f);
        EXPECT_FLOAT_EQ(contact.params.softness, 0.003f);  // wheels without 0x20 take softnessB
        EXPECT_TRUE(contact.hasPrimaryDirection);
        // Along the ground, across the axle.
        EXPECT_NEAR(contact.primaryDirection.x * contact.normal.x + contact.primaryDirection.y * contact.normal.y +
                        contact.primaryDirection.z * contact.normal.z,
                    0.0f, 1e-5f);
    }
}

TEST_F(CarTest, WheelDustGrowsWithTheWheelsSpeedOnDustySurfaces) {
    TestParticleRing ring;
    CWheeledDynObject& c = Make(*CarRecord());
    chassis.renderStamp = CEnvInstance::s_renderFrame;  // drawn in this pass
    CEnvInstance ground;
    _SURFACEPROP dusty;
    // The bit that marks a surface as dusty; the last check uses a surface without it.
    dusty.flags = 0x40;
    // The pair carries only wheel 2's model, and the callback has to find the wheel from that.
    const plat::PhysModelPair pair{c.GetWheel(2).model.GetModel(), nullptr};
    const struct {
        const char* what;
        float wheelSpeed;
        bool dust;
        float s;  // min(speed x 0.06, 0.5)
    } cases[] = {
        {"below 1 m/s", 0.8f, false, 0.0f},
        {"at 5 m/s", 5.0f, true, 0.3f},
        {"fast: capped", 20.0f, true, 0.5f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The speed goes into the low bits of the colour, 50 for 5 m/s and 200 for 20 m/s, so the
        // search below finds this row's particle and not one from an earlier row.
        dusty.words[0] = 0xFF000000u | static_cast<uint32_t>(k.wheelSpeed * 10.0f);  // tells the particles apart
        clock->AdvanceMs(600);  // past any countdown
        plat::PhysBodySetLinearVelocity(c.GetWheel(2).body, plat::PhysVec3{0, 0, k.wheelSpeed});
        // Tells the callback which instance and which surface the wheel touches.
        CDynamicsManager::OwnerEntry entry{&ground, &dusty};
        plat::PhysContact contact;
        contact.penetration = 0.02f;
        contact.normal = plat::PhysVec3{0, 1, 0};
        contact.first = &contact;
        contact.elementData = &entry;
        const uint32_t before = ring->GetLiveCount();
        EXPECT_EQ(CWheeledDynObject::OnWheelContact(pair, contact), 1);
        ASSERT_EQ(ring->GetLiveCount() - before, k.dust ? 1u : 0u);
        // The countdown limits how often dust may rise, and it is expected to be running after the
        // slow row too. Without the clock's advance above, the next row could be refused for that
        // reason alone.
        EXPECT_GE(CWheeledDynObject::DustCountdown(), 0.1f);
        if (!k.dust) {
            continue;
        }
        const CParticle* dust = nullptr;
        for (uint32_t i = 0; i < ring->GetCapacity(); ++i) {
            const CParticle* p = ring->Particle(i);
            // A free slot may still hold an old colour, so the state has to be checked as well.
            if (p->State() != CParticle::STATE_FREE && p->colour == dusty.words[0]) {
                dust = p;
            }
        }
        ASSERT_NE(dust, nullptr);
        EXPECT_EQ(dust->kind, PT_DUST_SWIRL);
        // The lifetime follows the same factor as the speed: 0.3 gives 1500 ms and the capped 0.5
        // gives 2500 ms.
        EXPECT_NEAR(static_cast<float>(dust->lifetime), k.s * 5000.0f, 2.0f);
        EXPECT_LE(dust->direction.y, k.s * 0.02f * 3000.0f);
    }
    // A surface without the dust flag raises none.
    clock->AdvanceMs(600);
    // The wheel still has the 20 m/s of the last row, so only the surface can be the reason that
    // no dust appears.
    _SURFACEPROP plain;
    CDynamicsManager::OwnerEntry entry{&ground, &plain};
    plat::PhysContact contact;
    contact.penetration = 0.02f;
    contact.first = &contact;
    contact.elementData = &entry;
    const uint32_t before = ring->GetLiveCount();
    CWheeledDynObject::OnWheelContact(pair, contact);
    EXPECT_EQ(ring->GetLiveCount(), before);
}

// Records what a damage callback receives. The members are static because the callback is a plain
// function without context, so they outlive a test: reset `calls` and set `answer` before counting
// on them.
struct CarDamageLog {
    static inline int calls = 0;
    static inline float lastAmount = 0.0f;
    static inline CEnvInstance* lastOther = nullptr;
    static inline int answer = 1;
    static int Handler(CEnvInstance*, float amount, CEnvInstance* other) {
        ++calls;
        lastAmount = amount;
        lastOther = other;
        return answer;
    }
};

TEST_F(CarTest, ImpactsDamageWhatIsTouchedAndTheCarAfterALongFall) {
    CWheeledDynObject& c = Make(*CarRecord());
    CEnvInstance wall;
    wall.SetDamageCallback(&CarDamageLog::Handler);
    // The body that is hit is known only through this entry; the later step clears its instance to
    // leave the car alone in the contact.
    CDynamicsManager::OwnerEntry owner{&wall, nullptr};
    plat::PhysContact contact;
    contact.elementData = &owner;
    plat::PhysPairResult result{};
    result.body1 = c.GetChassisBody();
    result.touch = true;
    result.generated = &contact;
    result.generatedCount = 1;
    result.kept = &contact;
    result.keptCount = 1;

    // 10 m/s: ImpactValue(80, 10) = 50 (capped), plus |drive|.
    plat::PhysBodySetLinearVelocity(c.GetChassisBody(), plat::PhysVec3{10, 0, 0});
    c.drive = -0.5f;
    CarDamageLog::calls = 0;
    // The handler's answer becomes the result of OnChassisContacts when something else is hit, so
    // 0 is expected back below.
    CarDamageLog::answer = 0;
    EXPECT_EQ(CWheeledDynObject::OnChassisContacts(result), 0);
    EXPECT_EQ(CarDamageLog::calls, 1);
    EXPECT_FLOAT_EQ(CarDamageLog::lastAmount, 50.5f);
    // The wall is told that the car's instance hit it.
    EXPECT_EQ(CarDamageLog::lastOther, &chassis);

    // No touch: nothing.
    result.touch = false;
    EXPECT_EQ(CWheeledDynObject::OnChassisContacts(result), 1);
    EXPECT_EQ(CarDamageLog::calls, 1);
    result.touch = true;

    // More than a second off the ground: the car's own instance takes 200.
    chassis.SetDamageCallback(&CarDamageLog::Handler);
    plat::PhysBodySetLinearVelocity(c.GetChassisBody(), plat::PhysVec3{0, -10, 0});
    c.drive = 0.0f;
    c.Update(0.02f);  // falling fast: not grounded
    // 1.5 s pass after the Update that found the car off the ground, well over the one-second
    // limit.
    for (int i = 0; i < 15; ++i) {
        clock->AdvanceMs(100);
    }
    owner.instance = nullptr;
    CarDamageLog::calls = 0;
    // The handler still answers 0, yet the contact is kept: the answer about the car's own damage
    // does not decide the result.
    EXPECT_EQ(CWheeledDynObject::OnChassisContacts(result), 1);
    EXPECT_EQ(CarDamageLog::calls, 1);
    EXPECT_FLOAT_EQ(CarDamageLog::lastAmount, 200.0f);
    EXPECT_EQ(CarDamageLog::lastOther, nullptr);
}

TEST_F(CarTest, DrivesForwardAndBackOnTheFlatAndStopsWhenReleased) {
    Ground();
    CWheeledDynObject& c = Make(*CarRecord());
    // Without this pause the drop onto the springs would mix with the distance measured.
    Run(1.0f);  // settle on the springs
    const plat::PhysVec3 start = Position();
    c.SetThrottle(1.0f);
    Run(3.0f);
    const plat::PhysVec3 after = Position();
    // Yaw 0 heads along +z in the physics frame.
    EXPECT_GT(after.z - start.z, 2.0f);
    EXPECT_LT(std::fabs(after.x - start.x), 1.0f);
    // The car must stay on its wheels and not be thrown up by the drive.
    EXPECT_LT(after.y, 1.5f);
    c.SetThrottle(0.0f);
    Run(10.0f);
    EXPECT_LT(plat::PhysBodyGetLinearVelocity(c.GetChassisBody()).z, 0.3f);
    const plat::PhysVec3 stopped = Position();
    // Reverse is measured from where the car came to rest, not from the start, and a shorter way
    // is enough here.
    c.SetThrottle(-1.0f);
    Run(3.0f);
    EXPECT_LT(Position().z - stopped.z, -1.0f);
}

TEST_F(CarTest, SaveRoundTripPutsTheCarBack) {
    Ground();
    CWheeledDynObject& c = Make(*CarRecord());
    // The car is saved while driving, so that velocity and drive are not zero and a restore that
    // does nothing would be noticed.
    c.SetThrottle(1.0f);
    Run(1.5f);
    float w, x, y, z;
    c.GetOrientation(w, x, y, z);
    FVEC3 linear, angular;
    float drive;
    c.GetMotion(linear, angular, drive);
    const int awake = c.IsAwake();
    const plat::PhysVec3 at = Position();
    // Disturb it, then restore.
    c.SetOrientation(1, 0, 0, 0);
    // Everything is overwritten first; otherwise the checks would pass on values that had never
    // been lost.
    c.SetMotion(FVEC3{}, FVEC3{}, 0.0f);
    c.SetOrientation(w, x, y, z);
    c.SetMotion(linear, angular, drive);
    c.Freeze(awake);
    const plat::PhysQuat q = plat::PhysBodyGetQuaternion(c.GetChassisBody());
    // The absolute value is needed because q and -q are the same rotation.
    const float dot = std::fabs(q.w * w + q.x * x + q.y * y + q.z * z);
    // The dot product is the cosine of half the angle between the two, so this allows a turn of
    // 0.5 degrees.
    EXPECT_GT(dot, std::cos(0.5f * 3.14159265f / 360.0f));
    const plat::PhysVec3 back = Position();
    // No call here sets the position: turning the body there and back must leave it in place to
    // within a millimetre.
    EXPECT_NEAR(back.x, at.x, 0.001f);
    EXPECT_NEAR(back.z, at.z, 0.001f);
    EXPECT_FLOAT_EQ(drive, c.drive);
    FVEC3 v;
    c.GetLinearVelocity(v);
    EXPECT_NEAR(v.z, linear.z, 0.01f);
}

}  // namespace

namespace {

// Adds nothing to the fixture; its name gives these longer rides a suite of their own that can be
// run or filtered separately.
class CarSanityTest : public CarTest {};

TEST_F(CarSanityTest, FullSteerAtSpeedTurnsTowardTheSteeredSide) {
    Ground();
    CWheeledDynObject& c = Make(*CarRecord());
    c.SetThrottle(1.0f);
    Run(2.5f);
    float before[16];
    plat::PhysBodyGetTransform(c.GetChassisBody(), before);
    c.SetSteering(1.0f);
    Run(0.3f);
    // Read early in the turn, while the wheels are on their way to the steered side, as the sign
    // to compare the heading with.
    const float wheelAngle = plat::PhysCarWheelGetSteeringAngle(c.GetWheel(0).joint);
    Run(1.2f);
    float after[16];
    plat::PhysBodyGetTransform(c.GetChassisBody(), after);
    // The heading (the body's x axis) turns about up the same way as the front wheels, and by a
    // good part of a radian.
    const float turn = before[2] * after[0] - before[0] * after[2];  // y of before x after
    EXPECT_GT(turn * wheelAngle, 0.0f);
    EXPECT_GT(std::fabs(turn), 0.15f);
    // Element 5 is the height of the body's up axis, the cosine of the tilt: 0.9 allows about 26
    // degrees.
    EXPECT_GT(after[5], 0.9f);  // still upright
}

TEST_F(CarSanityTest, ClimbsAThirtyDegreeRampUpright) {
    Ground();
    // A ramp rising along +z from z = 4 m: a box turned 30 degrees about x.
    plat::PhysModel* ramp = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                                     plat::PhysVec3{6, 0.2f, 20});
    const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
    // The third column makes the box's long side climb along +z. The centre lies 10 m up that side
    // and 0.1 m under the top face, at y = 4.91 and z = 12.71, which puts the top face's lower
    // edge exactly on the ground at z = 4.
    const float m[16] = {1, 0, 0, 0, 0, c30, -s30, 0, 0, s30, c30, 0,
                         0, 10.0f * s30 - 0.1f * c30, 4.0f + 10.0f * c30 + 0.1f * s30, 1};
    plat::PhysModelSetStaticTransform(ramp, m);
    plat::PhysSpaceInsert(ramp);
    CWheeledDynObject& c = Make(*CarRecord());
    // Being ridden gives the larger of the two torques, 30 instead of 20.
    c.SetRidden(1);
    c.SetThrottle(1.0f);
    float lowestUp = 1.0f;
    for (int i = 0; i < 8; ++i) {
        Run(1.0f);
        float t[16];
        plat::PhysBodyGetTransform(c.GetChassisBody(), t);
        // Sampled once a second, the smallest value is kept, so that a car which tips and recovers
        // between two samples is the only kind that goes unnoticed.
        lowestUp = std::min(lowestUp, t[5]);
    }
    // Three metres of height are 6 m along the slope, so the car has really climbed and not just
    // met the ramp. The 0.8 below allows about 37 degrees of tilt, where the ramp itself gives
    // 0.866.
    EXPECT_GT(Position().y, 3.0f);
    EXPECT_GT(lowestUp, 0.8f);  // never tipped much past the ramp's own 30 degrees
    // The fixture destroys only its own ground, so the test has to remove the ramp while the world
    // still exists.
    plat::PhysModelDestroy(ramp);
}

// The spring rests half the load's share of the travel below each wheel's place, so that on level
// ground the chassis's weight brings every wheel to its place: the car rests at the height its data
// give it, not the half share lower.
TEST_F(CarTest, TheSettledCarRestsOnItsWheelsAtTheirPlaces) {
    Ground();
    CWheeledDynObject& c = Make(*CarRecord());
    // This is 0.075 m, and it matches the load: a quarter of the chassis weighs 20 x 9.81 = 196.2
    // N, which at the stiffness of 2616 compresses the spring by just that much.
    const float sag = 0.5f * 0.5f * 0.3f;  // half the rest share of the 0.3 m travel
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(plat::PhysCarWheelGetSuspension(c.GetWheel(i).joint).reference, -sag, 1e-6f);
    }
    Run(3.0f);
    for (int i = 0; i < 4; ++i) {
        // The allowed error is a tenth of the sag, 7.5 mm, so a car resting the whole sag too low
        // fails clearly.
        EXPECT_NEAR(plat::PhysCarWheelGetTravel(c.GetWheel(i).joint), 0.0f, 0.1f * sag) << i;
    }
}

// The car's instance stands where the body puts the model's origin (the body-space point -c), in
// world units, wherever the car is: not swung a quarter turn about the world's origin.
TEST_F(CarTest, TheInstanceFollowsTheChassisWhereverTheCarIs) {
    Ground();
    // Far from the origin and turned, because at the origin a wrong rotation about it would hardly
    // move the instance. From (1000, 500) a quarter turn would lead to about (500, -1000) or
    // (-500, 1000).
    CWheeledDynObject& c = Make(*CarRecord(), FVEC3{1000, 0, 500}, 30.0f);
    Run(1.0f);
    c.SetThrottle(1.0f);
    Run(1.0f);
    const plat::PhysVec3 body = Position();
    FVEC3 at;
    chassis.GetPosition(at);
    // Metres to world units. The 60 units leave room for the distance between the model's origin
    // and the centre of mass, 40 units above it, when the body tilts.
    EXPECT_NEAR(at.x, body.x * 100.0f, 60.0f);
    EXPECT_NEAR(at.z, body.z * 100.0f, 60.0f);
    EXPECT_NEAR(at.x, 1000.0f, 400.0f) << "near where it was placed";
}

// Two cars made one after the other in the same manager accelerate alike: the first, destroyed
// without being taken off the manager's list (as a vehicle that goes with its level's objects),
// leaves no entry behind that the second, made where it lay, would be stepped through twice.
TEST_F(CarTest, TwoCarsMadeOneAfterAnotherAccelerateAlike) {
    Ground();
    const auto record = vehiclerecords::DemoCarRecord();
    float speeds[2] = {};
    for (int i = 0; i < 2; ++i) {
        CWheeledDynObject& c = Make(*record);
        c.SetRidden(1);
        Run(1.0f);  // settle on the springs
        c.SetThrottle(1.0f);
        Run(3.0f);
        speeds[i] = plat::PhysBodyGetLinearVelocity(c.GetChassisBody()).z;
        // Destroyed here and not by the next Make, which would build the new car while the old one
        // still held its memory; only this way can the second take the first one's address.
        car.reset();
    }
    // Makes the comparison mean something: two cars that both stood still would agree as well.
    EXPECT_GT(speeds[0], 2.0f);
    EXPECT_NEAR(speeds[1], speeds[0], 0.01f * speeds[0]);
}
}  // namespace
