// The tank: its track, friction and impact tables, its contacts fed by hand, its crush and train
// pairs, and coarse physical sanity on flat ground and slopes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dynamics/DynDataRecord.h"
#include "dynamics/DynOwnerQuery.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "tests/unit/ParticleTestSupport.h"
#include "tests/unit/DynamicsTestSupport.h"
#include "world/EnvInstance.h"

namespace {

// The tracked-vehicle record's cells, as the ".dyn" format lays them out.
struct TankCells {
    static constexpr int speed = 0, ridden = 1, length = 2, mass = 3, inertiaBox = 4, centreOfMass = 7;
    static constexpr int hullSize = 10, hullOffset = 13, firstTrack = 17, secondTrack = 19, cycleLength = 20;
    static constexpr int wheelCount = 21, wheels = 22, partCount = 308, parts = 309;
};

using dyntest::SetCells3;

// A 5.2 m tank on three road wheels a side (the left ones on the first track, spinning with it),
// with a hatch. Sizes in world units, data order (side, up, forward).
std::unique_ptr<CDynDataRecord> TankRecord(float mass = 60.0f, int wheelCount = 6, int partCount = 1) {
    auto r = std::make_unique<CDynDataRecord>(DYN_TANK, DynRecordCells(DYN_TANK));
    r->SetF(TankCells::speed, 4);
    r->SetF(TankCells::ridden, 6);
    r->SetF(TankCells::length, 600);
    r->SetF(TankCells::mass, mass);
    SetCells3(*r, TankCells::inertiaBox, 300, 200, 600);
    SetCells3(*r, TankCells::centreOfMass, 0, 0, 0);
    SetCells3(*r, TankCells::hullSize, 300, 100, 520);
    SetCells3(*r, TankCells::hullOffset, 0, 100, 0);
    r->SetF(TankCells::cycleLength, 120);
    r->SetI(TankCells::wheelCount, wheelCount);
    for (int i = 0; i < wheelCount; ++i) {
        const int base = TankCells::wheels + kDynWheelCells * i;
        const bool left = i < 3;
        r->SetI(base, left ? 0xA0 : 0xC0);
        r->SetF(base + 1, 40);
        SetCells3(*r, base + 4, left ? 130.0f : -130.0f, 40, 220.0f * static_cast<float>(1 - i % 3));
        r->SetF(base + 7, 40);
    }
    r->SetI(TankCells::partCount, partCount);
    for (int i = 0; i < partCount; ++i) {
        const int base = TankCells::parts + kDynPartCells * i;
        SetCells3(*r, base, 0, 160, 50);
        r->SetF(base + 3, 90);
        r->SetF(base + 4, 0);
        SetCells3(*r, base + 5, 0, 0, 0);  // a zero axis: turns about up
    }
    return r;
}

class TankTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        dyntest::DynamicsWorldTest::SetUp();
        CTankDynObject::CreateMaterials();
    }
    void TearDown() override {
        for (plat::PhysModel* model : statics) {
            plat::PhysModelDestroy(model);
        }
        tank.reset();
        SetDynObstacleQuery(nullptr);
        dyntest::DynamicsWorldTest::TearDown();
    }
    // The manager steps every object it holds: a tank leaves it before it is freed.
    void Drop() {
        if (tank != nullptr) manager->RemoveObject(tank.get());
        tank.reset();
    }
    CTankDynObject& Make(CDynDataRecord& record, const FVEC3& at = FVEC3{0, 0, 0}, float yaw = 0.0f) {
        record.SetInstance(TankCells::firstTrack, &tracks[0]);
        record.SetInstance(TankCells::secondTrack, &tracks[1]);
        for (int i = 0; i < record.I(TankCells::wheelCount) && i < 6; ++i) {
            record.SetInstance(TankCells::wheels + kDynWheelCells * i + 12, &wheelInstances[i]);
        }
        Drop();
        tank = std::make_unique<CTankDynObject>();
        EXPECT_TRUE(tank->SetUp(at, FVEC3{0, yaw, 0}, &hull, record));
        manager->AddObject(tank.get());
        return *tank;
    }
    // A fixed box of the world's material turned about x by the angle (radians), its top face's
    // centre at the point.
    void Block(const plat::PhysVec3& size, float angle, const plat::PhysVec3& topCentre) {
        plat::PhysModel* box = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                                         size);
        const float c = std::cos(angle), s = std::sin(angle);
        // Rows: x, y turned, z turned; the centre lies half the height below the top along y.
        const float m[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0,
                             topCentre.x, topCentre.y - 0.5f * size.y * c, topCentre.z - 0.5f * size.y * s, 1};
        plat::PhysModelSetStaticTransform(box, m);
        plat::PhysSpaceInsert(box);
        statics.push_back(box);
    }
    void Ground() { Block(plat::PhysVec3{400, 1, 400}, 0.0f, plat::PhysVec3{0, 0, 0}); }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) {
            clock->AdvanceMs(20);
            manager->Step();
        }
    }
    plat::PhysVec3 Position() const { return plat::PhysBodyGetPosition(tank->GetBody()); }
    // The heading: the body's x axis (the model's forward) in the ground plane.
    plat::PhysVec3 Heading() const {
        float t[16];
        plat::PhysBodyGetTransform(tank->GetBody(), t);
        return plat::PhysVec3{t[0], t[1], t[2]};
    }
    float Up() const {
        float t[16];
        plat::PhysBodyGetTransform(tank->GetBody(), t);
        return t[5];
    }

    CEnvInstance hull;
    CEnvInstance tracks[2];
    CEnvInstance wheelInstances[6];
    std::unique_ptr<CTankDynObject> tank;
    std::vector<plat::PhysModel*> statics;
};

TEST(TankTableTest, TrackSurfaceVelocityAndSecondarySlip) {
    const float F = 4.0f;
    const struct {
        float first, second, expectFirst, expectSecond, slip;
    } cases[] = {
        {F, F, F, F, 0.0f},                        // straight: full speed, no slip
        {F, -F, F * 0.25f, -F * 0.25f, 0.02f * F},  // turning in place
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {2.0f, 1.0f, 2.0f * (1.0f - 0.75f / 8.0f), 1.0f * (1.0f - 0.75f / 8.0f), 0.01f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(CTankDynObject::TrackSurfaceVelocity(c.first, c.first, c.second, F), c.expectFirst);
        EXPECT_FLOAT_EQ(CTankDynObject::TrackSurfaceVelocity(c.second, c.first, c.second, F), c.expectSecond);
        EXPECT_FLOAT_EQ(CTankDynObject::TrackSecondarySlip(c.first, c.second), c.slip);
    }
}

TEST(TankTableTest, WheelFrictionFallsToNothingOnSteepGround) {
    const struct {
        float normalUp, bodyUp;
        bool train;
        float expected;
    } cases[] = {
        {1.0f, 1.0f, false, 100.0f},                                  // level: mass x 10
        {0.9f, 1.0f, false, 100.0f},                                  // above 0.848528
        {0.8f, 1.0f, false, (0.8f - 0.707107f) * 7.07107f * 100.0f},  // the ramp
        {0.707107f, 1.0f, false, 0.0f},                               // 45 degrees: none
        {0.5f, 1.0f, false, 0.0f},
        {1.0f, 0.7f, false, 0.0f},  // the body itself tipped past 45 degrees
        {0.5f, 1.0f, true, 10.0f},  // after touching a train: always 10
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CTankDynObject::WheelFriction(c.normalUp, c.bodyUp, 10.0f, c.train), c.expected, 1e-3f)
            << c.normalUp << " " << c.bodyUp;
    }
}

TEST(TankTableTest, HullFrictionByNormalWreckAndTrain) {
    const struct {
        float normalY, mass;
        bool wrecked, train;
        float expected;
    } cases[] = {
        {1.0f, 10.0f, false, false, 0.0001f * 100.0f},  // ground under the belly: it slides
        {0.5f, 10.0f, false, false, 0.0001f * 100.0f},
        {0.3f, 10.0f, false, false, 0.7f * 100.0f},  // a wall leaning over: 1 - |y|
        {0.0f, 5.0f, false, false, 50.0f},           // an upright wall
        {0.0f, 50.0f, false, false, 100.0f},         // at most 100
        {1.0f, 1.0f, false, false, 0.001f},          // 1 - |y| never below 0.0001
        {0.0f, 10.0f, true, false, 1.0f},            // wrecked: 0.01 x mass x 10
        {0.0f, 10.0f, false, true, 10.0f},           // touched a train
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CTankDynObject::HullFriction(c.normalY, c.mass, c.wrecked, c.train), c.expected, 1e-4f)
            << c.normalY << " " << c.mass;
    }
}

TEST(TankTableTest, TrackFramesWrapBothWays) {
    const struct {
        float frame, speed, cycle;
        int frames;
        float dt, expected;
    } cases[] = {
        {0.0f, 1.2f, 1.2f, 4, 0.5f, 2.0f},      // half a cycle of four frames
        {3.5f, 1.2f, 1.2f, 4, 0.5f, 1.5f},      // past the end: minus the count
        {0.5f, -1.2f, 1.2f, 4, 0.5f, 2.5f},     // below 0: plus the count
        {0.5f, -12.0f, 1.2f, 4, 1.0f, 0.5f},    // ten cycles back: still in range
        {2.0f, 3.0f, 0.0f, 4, 1.0f, 2.0f},      // no cycle length: the frame stays
        {0.0f, 1.2f, 1.2f, 0, 0.5f, 0.5f},      // no frames counts as one
    };
    for (const auto& c : cases) {
        const float got = CTankDynObject::AdvanceTrackFrame(c.frame, c.speed, c.cycle, c.frames, c.dt);
        EXPECT_NEAR(got, c.expected, 1e-4f) << c.frame << " " << c.speed;
        EXPECT_GE(got, 0.0f);
        EXPECT_LT(got, static_cast<float>(std::max(c.frames, 1)));
    }
}

TEST_F(TankTest, SetUpReadsTheRecordInBodyAxes) {
    CTankDynObject& t = Make(*TankRecord());
    EXPECT_TRUE(t.IsTag("TNKD"));
    EXPECT_EQ(t.WheelCount(), 6);
    EXPECT_FLOAT_EQ(t.GetWheel(0).radius, 0.4f);
    // Data (side, up, forward) = (130, 40, 220) is body (2.2, 0.4, 1.3).
    EXPECT_FLOAT_EQ(t.GetWheel(0).position.x, 2.2f);
    EXPECT_FLOAT_EQ(t.GetWheel(0).position.z, 1.3f);
    EXPECT_EQ(t.GetPart(0).axis.y, 1.0f);  // a zero axis becomes up
    EXPECT_FLOAT_EQ(plat::PhysBodyGetMass(t.GetBody()), 60.0f);
    EXPECT_FLOAT_EQ(t.GetSpeedFactor(), 4.0f);
    EXPECT_NE(t.GetFlags() & CDynObject::kFlagEnabled, 0u);
    EXPECT_NE(tracks[0].flags & INSTF_ANIMPAUSED, 0u);  // the tank runs the tracks' frames
}

TEST_F(TankTest, RecordsThatCannotMakeATankAreRefused) {
    auto wrongKind = std::make_unique<CDynDataRecord>(DYN_CAR, DynRecordCells(DYN_CAR));
    CTankDynObject t;
    EXPECT_FALSE(t.SetUp(FVEC3{}, FVEC3{}, &hull, *wrongKind));
    auto tooMany = TankRecord();
    tooMany->SetI(TankCells::wheelCount, 23);
    EXPECT_FALSE(t.SetUp(FVEC3{}, FVEC3{}, &hull, *tooMany));
    auto negativeParts = TankRecord();
    negativeParts->SetI(TankCells::partCount, -1);
    EXPECT_FALSE(t.SetUp(FVEC3{}, FVEC3{}, &hull, *negativeParts));
    EXPECT_EQ(t.GetBody(), nullptr);
    EXPECT_FALSE(reports.empty());
}

TEST_F(TankTest, ControlsRiddenFactorImpactAndWreck) {
    auto record = TankRecord(10.0f);
    CTankDynObject& t = Make(*record);
    // Impacts: below 2 m/s nothing; mass x speed x 3, at most 100.
    EXPECT_EQ(t.GetImpactDamage(1.9f), 0.0f);
    EXPECT_FLOAT_EQ(t.GetImpactDamage(2.0f), 60.0f);
    EXPECT_FLOAT_EQ(t.GetImpactDamage(5.0f), 100.0f);
    // Riding switches the speed factor; the answer is 0 on, 1 off, the argument when unchanged.
    EXPECT_EQ(t.SetRidden(1), 0);
    EXPECT_FLOAT_EQ(t.GetSpeedFactor(), 6.0f);
    EXPECT_EQ(t.SetRidden(1), 1);
    EXPECT_EQ(t.SetRidden(0), 1);
    EXPECT_FLOAT_EQ(t.GetSpeedFactor(), 4.0f);
    EXPECT_EQ(t.SetRidden(0), 0);
    t.SetTrackDemand(1.0f, -0.5f);
    EXPECT_FLOAT_EQ(t.GetTrackDemand(0), 4.0f);
    EXPECT_FLOAT_EQ(t.GetTrackDemand(1), -2.0f);
    t.SetTrackDemand(NAN, INFINITY);
    EXPECT_EQ(t.GetTrackDemand(0), 0.0f);
    EXPECT_EQ(t.GetTrackDemand(1), 0.0f);
    // Wrecked: half the mass, on the body too, and the belly's friction of a wreck.
    t.SetWrecked();
    EXPECT_FLOAT_EQ(t.GetMass(), 5.0f);
    EXPECT_FLOAT_EQ(plat::PhysBodyGetMass(t.GetBody()), 5.0f);
    plat::PhysContact contact;
    contact.normal = plat::PhysVec3{0, 1, 0};
    const plat::PhysModelPair pair{t.GetHullModel().GetModel(), nullptr};
    EXPECT_EQ(CTankDynObject::HullContact(pair, contact), 1);
    EXPECT_FLOAT_EQ(contact.params.friction1, 0.1f * t.GetMass());
}

TEST_F(TankTest, TracksApproachTheirDemandsAndTheSpinIsHeld) {
    CTankDynObject& t = Make(*TankRecord());
    t.SetTrackDemand(1.0f, -1.0f);  // 4 and -4 m/s
    t.Update(0.02f);
    EXPECT_FLOAT_EQ(t.GetTrackSpeed(0), 4.0f * 0.02f * 3.0f);
    EXPECT_FLOAT_EQ(t.GetTrackSpeed(1), -4.0f * 0.02f * 3.0f);
    for (int i = 0; i < 200; ++i) {
        t.Update(0.02f);
    }
    EXPECT_EQ(t.GetTrackSpeed(0), 4.0f);  // snapped within 0.01
    EXPECT_EQ(t.GetTrackSpeed(1), -4.0f);
    plat::PhysBodySetAngularVelocity(t.GetBody(), plat::PhysVec3{0, 3, 4});
    t.Update(0.02f);
    const plat::PhysVec3 w = plat::PhysBodyGetAngularVelocity(t.GetBody());
    EXPECT_NEAR(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z), 1.0f, 1e-5f);
    EXPECT_NEAR(w.y, 0.6f, 1e-5f);
}

TEST_F(TankTest, PostStepSpinsWheelsByTrackAndRunsTrackFrames) {
    CTankDynObject& t = Make(*TankRecord());
    t.SetTrackDemand(0.5f, -0.25f);  // 2 and -1 m/s
    for (int i = 0; i < 400; ++i) {
        t.Update(0.02f);
    }
    const float before0 = t.GetWheel(0).spin, before3 = t.GetWheel(3).spin;
    t.PostStep(0.1f);
    // Left wheels follow the first track, right ones (flag 0x20 clear) the second.
    EXPECT_NEAR(t.GetWheel(0).spin - before0, -0.1f * 2.0f * 2.0f / (0.4f * 3.14159265f), 1e-4f);
    EXPECT_NEAR(t.GetWheel(3).spin - before3, 0.1f * 2.0f * 1.0f / (0.4f * 3.14159265f), 1e-4f);
    // The track without frames counts one: 2 m/s over 1.2 m a cycle for 0.1 s.
    EXPECT_NEAR(t.GetTrackFrame(0), 2.0f / 1.2f * 0.1f, 1e-4f);
    EXPECT_NEAR(tracks[0].animFrame, t.GetTrackFrame(0), 1e-6f);
    // The wheel's instance is placed on the body.
    FVEC3 at;
    wheelInstances[0].GetPosition(at);
    const plat::PhysVec3 body = Position();
    EXPECT_NEAR(at.z * 0.01f - body.z, 2.2f, 0.01f);
}

TEST_F(TankTest, PartsCloseAtOneAndAHalfRadiansPerSecondAndBadIndicesChangeNothing) {
    auto record = TankRecord();
    record->SetF(TankCells::parts + 4, 30.0f);  // closed at 30 degrees
    CTankDynObject& t = Make(*record);
    EXPECT_FLOAT_EQ(t.GetPart(0).angle, 30.0f * 3.14159265f / 180.0f);
    EXPECT_EQ(t.GetPart(0).moving, 1);  // set-up closes every part
    t.Update(0.1f);
    EXPECT_EQ(t.GetPart(0).moving, 0);
    t.ClosePart(-1);
    t.ClosePart(1);
    t.ClosePart(127);
    EXPECT_EQ(t.GetPart(0).moving, 0);
}

TEST_F(TankTest, WheelContactsDriveAlongTheTrack) {
    CTankDynObject& t = Make(*TankRecord());
    t.SetTrackDemand(1.0f, -1.0f);
    for (int i = 0; i < 400; ++i) {
        t.Update(0.02f);
    }
    const struct {
        int wheel;
        float penetration;
        plat::PhysVec3 normal;
        int kept;
        float surface;
        float friction;
    } cases[] = {
        {0, 0.01f, {0, 1, 0}, 1, 1.0f, 600.0f},     // first track: +F x 0.25
        {3, 0.01f, {0, 1, 0}, 1, -1.0f, 600.0f},    // second track: -F x 0.25
        {0, 0.0005f, {0, 1, 0}, 0, 0.0f, 0.0f},     // too shallow
        {0, 0.01f, {0, 0.6f, 0.8f}, 1, 1.0f, 0.0f}, // too steep to grip
    };
    for (const auto& c : cases) {
        plat::PhysContact contact;
        contact.penetration = c.penetration;
        contact.normal = c.normal;
        contact.first = &contact;
        const plat::PhysModelPair pair{t.GetWheel(c.wheel).model.GetModel(), nullptr};
        ASSERT_EQ(CTankDynObject::WheelContact(pair, contact), c.kept);
        if (c.kept == 0) {
            continue;
        }
        EXPECT_FLOAT_EQ(contact.params.surfaceVelocity1, c.surface);
        EXPECT_FLOAT_EQ(contact.params.slip2, 0.08f);
        EXPECT_EQ(contact.params.slip1, 0.0f);
        EXPECT_NEAR(contact.params.friction1, c.friction, 1e-3f);
        // The track runs along the heading (yaw 0: +z) on level ground.
        ASSERT_TRUE(contact.hasPrimaryDirection);
        if (c.normal.y == 1.0f) {
            EXPECT_NEAR(contact.primaryDirection.z, 1.0f, 1e-5f);
        }
    }
    // A later contact close to the first one's normal is a duplicate.
    plat::PhysContact first;
    first.penetration = 0.01f;
    first.normal = plat::PhysVec3{0, 1, 0};
    plat::PhysContact later = first;
    later.index = 1;
    later.first = &first;
    EXPECT_EQ(CTankDynObject::WheelContact(plat::PhysModelPair{t.GetWheel(0).model.GetModel(), nullptr}, later), 0);
}

// The tank's wheels raise dust on dusty ground while a track runs at 1 m/s; none with the tracks
// still.
TEST_F(TankTest, WheelContactsOnDustyGroundRaiseDustWhileATrackRuns) {
    TestParticleRing ring;
    dyntest::DustyGround ground;
    wheelInstances[0].renderStamp = CEnvInstance::s_renderFrame;
    for (float demand : {0.0f, 1.0f}) {
        CTankDynObject& t = Make(*TankRecord());
        t.SetTrackDemand(demand, demand);
        for (int i = 0; i < 100; ++i) t.Update(0.02f);
        plat::PhysBodySetLinearVelocity(t.GetBody(), plat::PhysVec3{0, 0, demand * 2.0f});
        for (int i = 0; i < 40; ++i) {
            clock->AdvanceMs(20);
            plat::PhysContact contact;
            ground.Fill(contact);
            CTankDynObject::WheelContact(plat::PhysModelPair{t.GetWheel(0).model.GetModel(), nullptr}, contact);
        }
        // 0.8 s of contacts: the countdown (shared by every tank) runs out at least once.
        if (demand > 0.0f) {
            EXPECT_GE(ring->GetLiveCount(), 1u);
        } else {
            EXPECT_EQ(ring->GetLiveCount(), 0u) << "tracks still";
        }
    }
}

struct TankDamageLog {
    static inline int calls = 0;
    static inline int ownCalls = 0;
    static inline float lastAmount = 0.0f;
    static inline float lastOwnAmount = 0.0f;
    static inline int answer = 1;
    static int Touched(CEnvInstance*, float amount, CEnvInstance*) {
        ++calls;
        lastAmount = amount;
        return answer;
    }
    static int Own(CEnvInstance*, float amount, CEnvInstance* other) {
        ++ownCalls;
        lastOwnAmount = amount;
        return other == nullptr ? 7 : 8;
    }
};

int RefusesToBlock(const CEnvInstance*) { return 0; }

TEST_F(TankTest, CrushPairTellsWhatItTouchesAndFallsHard) {
    auto record = TankRecord(10.0f);
    CTankDynObject& t = Make(*record);
    CEnvInstance fence;
    fence.SetDamageCallback(&TankDamageLog::Touched);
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

    // Still and without demands: no impact, nothing told.
    TankDamageLog::calls = 0;
    EXPECT_EQ(CTankDynObject::CrushPair(result), 1);
    EXPECT_EQ(TankDamageLog::calls, 0);

    // 3 m/s plus half the demands' sum (4 + 4) / 2: 10 x 7 x 3 capped at 100; the handler decides.
    plat::PhysBodySetLinearVelocity(t.GetBody(), plat::PhysVec3{0, 0, 3});
    t.SetTrackDemand(1.0f, 1.0f);
    TankDamageLog::answer = 0;
    EXPECT_EQ(CTankDynObject::CrushPair(result), 0);
    EXPECT_EQ(TankDamageLog::calls, 1);
    EXPECT_FLOAT_EQ(TankDamageLog::lastAmount, 100.0f);

    // An owner that is no obstacle drops the contacts even when there is no handler.
    fence.SetDamageCallback(nullptr);
    fence.owner = reinterpret_cast<CHLO*>(&fence);
    SetDynObstacleQuery(&RefusesToBlock);
    EXPECT_EQ(CTankDynObject::CrushPair(result), 0);
    fence.owner = nullptr;

    // Nothing kept, or not touching: 1.
    result.keptCount = 0;
    EXPECT_EQ(CTankDynObject::CrushPair(result), 1);
    result.keptCount = 1;

    // Falling for more than a second: the tank's own instance takes 500 and the answer is 1.
    hull.SetDamageCallback(&TankDamageLog::Own);
    plat::PhysBodySetLinearVelocity(t.GetBody(), plat::PhysVec3{0, -5, 0});
    t.Update(0.02f);
    for (int i = 0; i < 15; ++i) {
        clock->AdvanceMs(100);  // the clock takes at most a short frame at a time
    }
    TankDamageLog::ownCalls = 0;
    EXPECT_EQ(CTankDynObject::CrushPair(result), 1);
    EXPECT_EQ(TankDamageLog::ownCalls, 1);
    EXPECT_FLOAT_EQ(TankDamageLog::lastOwnAmount, 500.0f);
}

TEST_F(TankTest, TouchingATrainMakesEveryContactFrictionTenForGood) {
    CTankDynObject& t = Make(*TankRecord());
    plat::PhysContact contact;
    plat::PhysPairResult result{};
    result.body1 = t.GetBody();
    result.touch = true;
    result.generated = &contact;
    result.generatedCount = 1;
    result.kept = &contact;
    result.keptCount = 1;
    CTankDynObject::TrainPair(result);
    EXPECT_NE(t.GetFlags() & CTankDynObject::kFlagTouchedTrain, 0u);
    plat::PhysContact wheelContact;
    wheelContact.penetration = 0.01f;
    wheelContact.normal = plat::PhysVec3{0, 1, 0};
    wheelContact.first = &wheelContact;
    CTankDynObject::WheelContact(plat::PhysModelPair{t.GetWheel(0).model.GetModel(), nullptr}, wheelContact);
    EXPECT_FLOAT_EQ(wheelContact.params.friction1, 10.0f);
}

TEST_F(TankTest, SaveRoundTripPutsTheTankBack) {
    Ground();
    CTankDynObject& t = Make(*TankRecord());
    t.SetTrackDemand(1.0f, 1.0f);
    Run(1.5f);
    const plat::PhysQuat q = t.GetOrientation();
    FVEC3 linear, angular;
    float first = 0.0f, second = 0.0f;
    t.GetVelocityState(linear, angular, first, second);
    const int awake = t.IsAwake();
    const plat::PhysVec3 at = Position();
    t.SetOrientation(plat::PhysQuat{});
    t.SetVelocityState(FVEC3{}, FVEC3{}, 0.0f, 0.0f);
    t.SetOrientation(q);
    t.SetVelocityState(linear, angular, first, second);
    t.RestoreAwake(awake);
    const plat::PhysQuat back = t.GetOrientation();
    EXPECT_GT(std::fabs(back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z), 0.99999f);
    EXPECT_NEAR(Position().z, at.z, 1e-4f);
    EXPECT_FLOAT_EQ(t.GetTrackSpeed(0), first);
    FVEC3 v;
    t.GetLinearVelocity(v);
    EXPECT_NEAR(v.z, linear.z, 0.01f);
}

class TankSanityTest : public TankTest {};

TEST_F(TankSanityTest, EqualDemandsDriveAlongTheHeadingAndOppositeOnesTurnInPlace) {
    Ground();
    const float yaw = 90.0f;
    CTankDynObject& t = Make(*TankRecord(), FVEC3{0, 0, 0}, yaw);
    Run(0.5f);
    const plat::PhysVec3 start = Position();
    const plat::PhysVec3 heading = Heading();
    t.SetTrackDemand(1.0f, 1.0f);
    Run(3.0f);
    const plat::PhysVec3 moved = Position();
    const float along = (moved.x - start.x) * heading.x + (moved.z - start.z) * heading.z;
    const float across = (moved.x - start.x) * heading.z - (moved.z - start.z) * heading.x;
    EXPECT_GT(along, 6.0f);  // most of 4 m/s for 3 s
    EXPECT_LT(std::fabs(across), 0.5f);
    EXPECT_GT(moved.y, -0.1f);  // not through the floor

    t.SetTrackDemand(1.0f, -1.0f);
    const plat::PhysVec3 pivot = Position();
    Run(2.0f);
    const plat::PhysVec3 turned = Heading();
    const float cosTurn = turned.x * heading.x + turned.z * heading.z;
    EXPECT_LT(cosTurn, 0.9f);  // turned by well over 25 degrees
    const plat::PhysVec3 after = Position();
    const float drift = std::hypot(after.x - pivot.x, after.z - pivot.z);
    EXPECT_LT(drift, 1.5f);  // about its own centre
    EXPECT_GT(Up(), 0.95f);
}

TEST_F(TankSanityTest, ClimbsThirtyDegreesAndSlidesOffFifty) {
    Ground();
    // A 30 degree ramp rising along +z from z = 4 m.
    const float a30 = 0.5235988f;
    Block(plat::PhysVec3{6, 0.2f, 20}, -a30, plat::PhysVec3{0, 10.0f * std::sin(a30), 4.0f + 10.0f * std::cos(a30)});
    CTankDynObject& t = Make(*TankRecord());
    t.SetTrackDemand(1.0f, 1.0f);
    Run(5.0f);
    EXPECT_GT(Position().y, 1.5f);
    EXPECT_GT(Up(), 0.8f);
    Drop();

    // Set down across a 50 degree slope with the tracks still, it slides down.
    const float a50 = 0.8726646f;
    Block(plat::PhysVec3{8, 0.2f, 20}, -a50, plat::PhysVec3{30, 10.0f * std::sin(a50), 10.0f * std::cos(a50)});
    CTankDynObject& t2 = Make(*TankRecord(), FVEC3{3000, 1100, 643}, 0.0f);
    Run(0.5f);
    const plat::PhysVec3 first = Position();
    Run(1.5f);
    EXPECT_LT(Position().y, first.y - 1.0f);
    (void)t2;
}

TEST_F(TankSanityTest, PushesACrateInItsWayAside) {
    CSimpleDynObject::CreateMaterial();
    Ground();
    // A 1 m crate of 20 kg, 5 m ahead of the tank's centre.
    CDynDataRecord crateRecord(DYN_SIMPLE, DynRecordCells(DYN_SIMPLE));
    crateRecord.SetF(0, 20.0f);
    crateRecord.SetF(1, 40.0f);
    SetCells3(crateRecord, 2, 100, 100, 100);
    crateRecord.SetF(8, -1.0f);
    crateRecord.SetI(9, 2);
    SetCells3(crateRecord, 14, 100, 100, 100);
    CEnvInstance crateInstance;
    CSimpleDynObject crate;
    crate.SetUp(FVEC3{30, 50, 500}, FVEC3{}, &crateInstance, crateRecord);
    manager->AddObject(&crate);
    CTankDynObject& t = Make(*TankRecord());
    t.SetTrackDemand(1.0f, 1.0f);
    Run(4.0f);
    const plat::PhysVec3 moved = plat::PhysBodyGetPosition(crate.GetBody());
    EXPECT_GT(std::hypot(moved.x - 0.3f, moved.z - 5.0f), 1.0f);  // shoved out of the way
    EXPECT_GT(Position().z, 8.0f);                                // and the tank went on
    manager->RemoveObject(&crate);
}

}  // namespace
