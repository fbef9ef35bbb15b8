// The half-track: drive slew, braking and parking, steering, its suspension read back from the
// layer, its contacts fed by hand, placement of the steered wheels, and driving and turning on the
// flat.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "dynamics/BikeDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "tests/unit/ParticleTestSupport.h"
#include "tests/unit/DynamicsTestSupport.h"
#include "tests/unit/VehicleRecordSupport.h"
#include "world/EnvInstance.h"

namespace {

// The half-tracked record's cells, as the ".dyn" format lays them out.
struct HalfTrackCells {
    static constexpr int speed = 0, ridden = 1, mass = 3, inertiaBox = 4, centreOfMass = 7, hullSize = 10;
    static constexpr int hullOffset = 13, firstTrack = 17, secondTrack = 19, cycleLength = 20, wheelCount = 21;
    static constexpr int steeringLock = 22, wheels = 23;
};

// A 5 m half-track: two steered front wheels and four track wheels. Data order (side, up, forward).
std::unique_ptr<CDynDataRecord> HalfTrackRecord(float mass = 40.0f, float comForward = 0.0f, bool steered = true) {
    auto r = std::make_unique<CDynDataRecord>(DYN_HALFTRACK, DynRecordCells(DYN_HALFTRACK));
    r->SetF(HalfTrackCells::speed, 5);
    r->SetF(HalfTrackCells::ridden, 7);
    r->SetF(HalfTrackCells::mass, mass);
    dyntest::SetCells3(*r, HalfTrackCells::inertiaBox, 220, 200, 550);
    dyntest::SetCells3(*r, HalfTrackCells::centreOfMass, 0, 0, comForward);
    dyntest::SetCells3(*r, HalfTrackCells::hullSize, 220, 100, 500);
    dyntest::SetCells3(*r, HalfTrackCells::hullOffset, 0, 110, 0);
    r->SetF(HalfTrackCells::cycleLength, 120);
    r->SetF(HalfTrackCells::steeringLock, 0.5f);
    const float places[6][2] = {{90, 180}, {-90, 180}, {90, -60}, {90, -180}, {-90, -60}, {-90, -180}};
    r->SetI(HalfTrackCells::wheelCount, 6);
    for (int i = 0; i < 6; ++i) {
        const int base = HalfTrackCells::wheels + kDynWheelCells * i;
        r->SetI(base, i < 2 && steered ? 0x84 : 0x80);
        r->SetF(base + 1, 40);
        dyntest::SetCells3(*r, base + 4, places[i][0], 40, places[i][1]);
        r->SetF(base + 7, 40);
    }
    return r;
}

class HalfTrackTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        dyntest::DynamicsWorldTest::SetUp();
        CHalfTrackDynObject::CreateMaterials();
    }
    void TearDown() override {
        if (ground != nullptr) {
            plat::PhysModelDestroy(ground);
        }
        halfTrack.reset();
        dyntest::DynamicsWorldTest::TearDown();
    }
    CHalfTrackDynObject& Make(const CDynDataRecord& record, const FVEC3& at = FVEC3{}, float yaw = 0.0f) {
        halfTrack = std::make_unique<CHalfTrackDynObject>();
        EXPECT_TRUE(halfTrack->SetUp(at, FVEC3{0, yaw, 0}, &hull, record));
        manager->AddObject(halfTrack.get());
        return *halfTrack;
    }
    void Ground() {
        ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                          plat::PhysVec3{400, 1, 400});
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(ground, m);
        plat::PhysSpaceInsert(ground);
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) {
            clock->AdvanceMs(20);
            manager->Step();
        }
    }
    // A steered wheel's place in the hull's frame.
    FVEC3 WheelInHull(int index) const {
        const plat::PhysVec3 hullAt = plat::PhysBodyGetPosition(halfTrack->GetBody());
        const plat::PhysVec3 at = plat::PhysBodyGetPosition(halfTrack->GetWheel(index).body);
        float t[16];
        plat::PhysBodyGetTransform(halfTrack->GetBody(), t);
        const FVEC3 d{at.x - hullAt.x, at.y - hullAt.y, at.z - hullAt.z};
        return FVEC3{d.x * t[0] + d.y * t[1] + d.z * t[2], d.x * t[4] + d.y * t[5] + d.z * t[6],
                     d.x * t[8] + d.y * t[9] + d.z * t[10]};
    }

    CEnvInstance hull;
    std::unique_ptr<CHalfTrackDynObject> halfTrack;
    plat::PhysModel* ground = nullptr;
};

// A half-track in one physics world, then a motorbike (alone, or after a car) in the next: the
// half-track's numbers from the first world name nothing, or the car's materials, in the second,
// so the motorbike must not take them for a half-track's. Every pair of the new kinds' materials
// is in the table, and the contact callbacks and parameters sit on the new kinds' own pairs.
TEST_F(HalfTrackTest, KindsInTheNextWorldUseOnlyThatWorldsMaterials) {
    for (const bool carFirst : {false, true}) {
        SCOPED_TRACE(carFirst ? "car, then motorbike" : "motorbike alone");
        Make(*HalfTrackRecord());
        ASSERT_GE(CHalfTrackDynObject::SteeredWheelMaterial(), 0);
        halfTrack.reset();
        g_pDynamicsManager = nullptr;
        manager.reset();
        EXPECT_EQ(CHalfTrackDynObject::HullMaterial(), -1) << "no world, no material";
        manager = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager.get();
        plat::PhysWorld* world = manager->GetWorld();
        EXPECT_EQ(CHalfTrackDynObject::HullMaterial(), -1);
        EXPECT_EQ(CHalfTrackDynObject::SteeredWheelMaterial(), -1);
        reports.clear();

        {  // the vehicles go before their world
            CEnvInstance carChassis;
            CWheeledDynObject car;
            if (carFirst) {
                car.Init(FVEC3{0, 100, 1000}, FVEC3{}, &carChassis, *vehiclerecords::DemoCarRecord(), 1);
            }
            CEnvInstance bikeChassis;
            CBikeDynObject bike;
            ASSERT_TRUE(bike.Init(FVEC3{}, FVEC3{}, &bikeChassis, *vehiclerecords::DemoBikeRecord(), 1));
            for (const std::string& line : reports) {
                EXPECT_EQ(line.find("not in the table"), std::string::npos) << line;
            }
            const int chassis = CBikeDynObject::ChassisMaterial();
            const int wheel = CBikeDynObject::WheelMaterial();
            ASSERT_GE(chassis, 0);
            ASSERT_GE(wheel, 0);
            for (const int a : {chassis, wheel}) {
                for (const int b : {chassis, wheel}) {
                    EXPECT_TRUE(plat::PhysMaterialHasPairCallback(world, a, b)) << a << ", " << b;
                }
            }
            EXPECT_FLOAT_EQ(plat::PhysMaterialGetPairParams(world, wheel, CDynamicsManager::kWorldMaterial).softness,
                            0.0001f);
            if (carFirst) {
                const int carChassisMaterial = CWheeledDynObject::ChassisMaterial();
                const int carWheel = CWheeledDynObject::WheelMaterial();
                ASSERT_GE(carChassisMaterial, 0);
                for (const int own : {chassis, wheel}) {
                    for (const int other : {carChassisMaterial, carWheel}) {
                        EXPECT_TRUE(plat::PhysMaterialHasPairCallback(world, own, other)) << own << ", " << other;
                    }
                }
                EXPECT_FLOAT_EQ(
                    plat::PhysMaterialGetPairParams(world, carWheel, CDynamicsManager::kWorldMaterial).softness, 0.002f);
            }
        }
        // The next round's half-track is made in yet another world.
        g_pDynamicsManager = nullptr;
        manager.reset();
        manager = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager.get();
    }
}

TEST(HalfTrackTableTest, SlopeShareAndSteeringError) {
    const struct {
        float normalUp, hullUp, share;
    } slopes[] = {{1.0f, 1.0f, 1.0f},
                  {0.848528f, 1.0f, 1.0f},
                  {0.8f, 1.0f, (0.8f - 0.707107f) * 7.07107f},
                  {0.707107f, 1.0f, 0.0f},
                  {1.0f, 0.6f, 0.0f}};
    for (const auto& s : slopes) {
        EXPECT_NEAR(CHalfTrackDynObject::SlopeShare(s.normalUp, s.hullUp), s.share, 1e-5f) << s.normalUp;
    }
    const struct {
        float reading, lock, demand, error;
    } errors[] = {{0.0f, 0.5f, 1.0f, 0.25f}, {-0.25f, 0.5f, 1.0f, 0.0f}, {0.0f, 2.0f, 1.0f, 0.4f},
                  {0.0f, 2.0f, -1.0f, -0.4f}, {0.5f, 0.5f, 0.0f, 0.4f}};
    for (const auto& e : errors) {
        EXPECT_FLOAT_EQ(CHalfTrackDynObject::SteeringError(e.reading, e.lock, e.demand), e.error);
    }
}

TEST_F(HalfTrackTest, SuspensionFromTheMassIsReadBackFromTheLayer) {
    // L = (0.0943396 c.x + 0.25) m with c.x the centre of mass forward (data 50 -> 0.5 m).
    CHalfTrackDynObject& h = Make(*HalfTrackRecord(40.0f, 50.0f));
    const float L = (0.0943396f * 0.5f + 0.25f) * 40.0f;
    const float K = 33.3333f * 9.81f * L;
    ASSERT_NE(h.GetWheel(0).joint, nullptr);
    const plat::PhysSuspension s = plat::PhysCarWheelGetSuspension(h.GetWheel(0).joint);
    EXPECT_NEAR(s.stiffness, K, K * 1e-5f);
    EXPECT_NEAR(s.damping, 0.5f * std::sqrt(L * K), 1e-3f);
    EXPECT_FLOAT_EQ(s.limitSoftness, 0.04f);
    EXPECT_FLOAT_EQ(s.low, -0.025f);
    EXPECT_FLOAT_EQ(s.high, 0.025f);
    // Track wheels ride on the hull.
    EXPECT_EQ(h.GetWheel(2).body, nullptr);
    EXPECT_EQ(h.GetWheel(2).joint, nullptr);
}

// The steered wheels' springs rest 3 cm below the wheels' places, which the load brings them to.
TEST_F(HalfTrackTest, TheSettledHalfTrackRestsOnItsSteeredWheelsAtTheirPlaces) {
    Ground();
    CHalfTrackDynObject& h = Make(*HalfTrackRecord());
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(plat::PhysCarWheelGetSuspension(h.GetWheel(i).joint).reference, -0.03f);
    }
    Run(3.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(plat::PhysCarWheelGetTravel(h.GetWheel(i).joint), 0.0f, 0.006f) << i;
    }
}

TEST_F(HalfTrackTest, DriveAcceleratesAtTenBrakesAtFortyAndParks) {
    CHalfTrackDynObject& h = Make(*HalfTrackRecord());
    h.SetDriveDemand(1.0f);  // 5 m/s
    h.Update(0.1f);
    EXPECT_FLOAT_EQ(h.GetSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(h.GetAngularDamping(), 0.5f);
    h.Update(0.1f);
    h.SetDriveDemand(0.0f);
    plat::PhysBodySetLinearVelocity(h.GetBody(), plat::PhysVec3{0, 0, 2});
    h.Update(0.02f);
    EXPECT_FLOAT_EQ(h.GetSpeed(), 2.0f - 0.8f);
    EXPECT_FLOAT_EQ(h.GetAngularDamping(), 6.0f);  // rolling with no demand: braking
    EXPECT_EQ(h.GetFlags() & CHalfTrackDynObject::kFlagParked, 0u);
    plat::PhysBodySetLinearVelocity(h.GetBody(), plat::PhysVec3{0, 0, 0.5f});
    h.Update(0.02f);
    EXPECT_NE(h.GetFlags() & CHalfTrackDynObject::kFlagParked, 0u);
    // Parked: the damping stays until a demand comes, which sets it back to 0.5.
    plat::PhysBodySetLinearVelocity(h.GetBody(), plat::PhysVec3{0, 0, 3});
    h.Update(0.02f);
    EXPECT_FLOAT_EQ(h.GetAngularDamping(), 6.0f);
    h.SetDriveDemand(0.5f);
    h.Update(0.02f);
    EXPECT_FLOAT_EQ(h.GetAngularDamping(), 0.5f);
    EXPECT_EQ(h.GetFlags() & CHalfTrackDynObject::kFlagParked, 0u);
    // Impacts: mass x speed x 2, at most 100.
    EXPECT_EQ(h.GetImpactDamage(1.9f), 0.0f);
    EXPECT_FLOAT_EQ(h.GetImpactDamage(2.0f), 100.0f);
    EXPECT_FLOAT_EQ(CHalfTrackDynObject().GetImpactDamage(3.0f), 6.0f);
}

TEST_F(HalfTrackTest, WithoutSteeredWheelsTheSteeringReadsZero) {
    CHalfTrackDynObject& h = Make(*HalfTrackRecord(40.0f, 0.0f, false));
    h.SetSteering(1.0f);
    h.Update(0.02f);
    EXPECT_EQ(h.GetSteering(), 0.0f);
    h.SetSteering(NAN);
    h.SetDriveDemand(INFINITY);
    EXPECT_EQ(h.GetDriveDemand(), 0.0f);
}

TEST_F(HalfTrackTest, TrackWheelContactsDriveSlideAndSlip) {
    CHalfTrackDynObject& h = Make(*HalfTrackRecord());
    h.SetDriveDemand(1.0f);
    for (int i = 0; i < 30; ++i) {
        h.Update(0.02f);
    }
    ASSERT_FLOAT_EQ(h.GetSpeed(), 5.0f);
    const plat::PhysModelPair pair{h.GetWheel(2).model.GetModel(), nullptr};
    // Straight up a slope the side part is a rounding away from 0, either sign.
    constexpr float kAnySide = 99.0f;
    const struct {
        plat::PhysVec3 normal;
        float friction, side;
    } cases[] = {
        {{0, 1, 0}, 50.0f, 0.0f},                                              // level: full grip
        {{0, 0.8f, 0.6f}, (0.8f - 0.707107f) * 7.07107f * 50.0f, kAnySide},    // the ramp, straight up
        {{0, 0.8f, -0.6f}, (0.8f - 0.707107f) * 7.07107f * 50.0f, kAnySide},
        {{-0.6f, 0.8f, 0}, (0.8f - 0.707107f) * 7.07107f * 50.0f, 1.0f},       // leaning to one side
        {{0.7f, 0.7f, 0}, 0.0f, -1.0f},                                        // too steep, other side
    };
    for (const auto& c : cases) {
        plat::PhysContact contact;
        contact.penetration = 0.01f;
        contact.normal = c.normal;
        contact.first = &contact;
        ASSERT_EQ(CHalfTrackDynObject::TrackWheelContact(pair, contact), 1);
        EXPECT_NEAR(contact.params.friction1, c.friction, 1e-3f) << c.normal.x << " " << c.normal.z;
        if (c.side != kAnySide) {
            EXPECT_FLOAT_EQ(contact.params.surfaceVelocity2, c.side) << c.normal.x;
        }
        EXPECT_FLOAT_EQ(contact.params.surfaceVelocity1, 2.5f);
        EXPECT_FLOAT_EQ(contact.params.slip1, 0.05f);
        EXPECT_FLOAT_EQ(contact.params.slip2, 0.005f);
        EXPECT_FLOAT_EQ(contact.params.softness, 0.005f);
    }
}

// Both wheel kinds raise dust on dusty ground when the body their contact is on moves at
// 0.05 m/s or more; a steered wheel's own body counts, a track wheel's is the hull.
TEST_F(HalfTrackTest, WheelContactsOnDustyGroundRaiseDustWhenTheirBodyMoves) {
    TestParticleRing ring;
    dyntest::DustyGround dusty;
    hull.renderStamp = CEnvInstance::s_renderFrame;
    const struct {
        const char* what;
        int wheel;    // 0: steered, 2: track
        float speed;  // m/s of every body
        bool dust;
    } cases[] = {
        {"a steered wheel rolling", 0, 1.0f, true},
        {"a steered wheel still", 0, 0.0f, false},
        {"a track wheel rolling", 2, 1.0f, true},
        {"a track wheel still", 2, 0.0f, false},
    };
    for (const auto& c : cases) {
        CHalfTrackDynObject& h = Make(*HalfTrackRecord());
        const uint32_t before = ring->GetLiveCount();
        // 2.6 s of contacts: the half-tracks' countdown (0.5 s, then 1.5..2.5 s) runs out.
        for (int i = 0; i < 130; ++i) {
            clock->AdvanceMs(20);
            plat::PhysBodySetLinearVelocity(h.GetBody(), plat::PhysVec3{0, 0, c.speed});
            if (h.GetWheel(0).body != nullptr) {
                plat::PhysBodySetLinearVelocity(h.GetWheel(0).body, plat::PhysVec3{0, 0, c.speed});
            }
            plat::PhysContact contact;
            dusty.Fill(contact);
            const plat::PhysModelPair pair{h.GetWheel(c.wheel).model.GetModel(), nullptr};
            if (c.wheel == 0) {
                CHalfTrackDynObject::SteeredWheelContact(pair, contact);
            } else {
                CHalfTrackDynObject::TrackWheelContact(pair, contact);
            }
        }
        EXPECT_EQ(ring->GetLiveCount() > before, c.dust) << c.what;
        manager->RemoveObject(halfTrack.get());
    }
}

TEST_F(HalfTrackTest, SteeredWheelGripFollowsDemandAndSlope) {
    CHalfTrackDynObject& h = Make(*HalfTrackRecord());
    plat::PhysContact contact;
    contact.normal = plat::PhysVec3{0, 1, 0};
    contact.penetration = 0.01f;
    plat::PhysPairResult result{};
    result.body1 = h.GetWheel(0).body;
    result.touch = true;
    result.generated = &contact;
    result.generatedCount = 1;
    result.kept = &contact;
    result.keptCount = 1;
    // No drive demand: full grip, no slips.
    EXPECT_EQ(CHalfTrackDynObject::SteeredWheelPair(result), 1);
    EXPECT_EQ(contact.params.friction1, FLT_MAX);
    EXPECT_EQ(contact.params.slip1, 0.0f);
    EXPECT_EQ(contact.params.slip2, 0.0f);
    // Driving on a 30 degree side slope: grip 1 - (1 - 0.866) / 2, the ramp share, a side push.
    h.SetDriveDemand(1.0f);
    contact.normal = plat::PhysVec3{0.5f, 0.8660254f, 0};
    EXPECT_EQ(CHalfTrackDynObject::SteeredWheelPair(result), 1);
    const float grip = 1.0f - (1.0f - 0.8660254f) * 0.5f;
    EXPECT_NEAR(contact.params.slip1, (1.0f - grip) * 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(contact.params.slip2, 0.001f);
    EXPECT_EQ(contact.params.friction1, FLT_MAX * grip);
    EXPECT_EQ(contact.params.surfaceVelocity2, 0.0f);
    // Steeper than 45 degrees while driving: no grip at all.
    contact.normal = plat::PhysVec3{0.75f, 0.6614378f, 0};
    EXPECT_EQ(CHalfTrackDynObject::SteeredWheelPair(result), 1);
    EXPECT_EQ(contact.params.friction1, 0.0f);
    EXPECT_FLOAT_EQ(contact.params.slip1, 0.05f);
}

TEST_F(HalfTrackTest, HullContactsAreTrimmedAndDuplicatesDropped) {
    plat::PhysContact first;
    first.penetration = 0.015f;
    first.normal = plat::PhysVec3{0, 1, 0};
    first.first = &first;
    const plat::PhysModelPair pair{nullptr, nullptr};
    EXPECT_EQ(CHalfTrackDynObject::HullTrimContact(pair, first), 1);
    EXPECT_NEAR(first.penetration, 0.005f, 1e-6f);
    const struct {
        float depth;
        plat::PhysVec3 position, normal;
        int kept;
        float depthAfter;
    } later[] = {
        {0.005f, {0.005f, 0, 0}, {0, 1, 0}, 0, 0.0f},   // same way, within 1 cm: dropped, never below 0
        {0.02f, {0.5f, 0, 0}, {0, 1, 0}, 1, 0.01f},     // same way, far apart: kept
        {0.02f, {0.005f, 0, 0}, {1, 0, 0}, 1, 0.01f},   // close but another way: kept
    };
    for (const auto& l : later) {
        plat::PhysContact c;
        c.penetration = l.depth;
        c.position = l.position;
        c.normal = l.normal;
        c.index = 1;
        c.first = &first;
        EXPECT_EQ(CHalfTrackDynObject::HullTrimContact(pair, c), l.kept) << l.position.x;
        EXPECT_NEAR(c.penetration, l.depthAfter, 1e-6f);
    }
}

TEST_F(HalfTrackTest, MoveToAndSetOrientationKeepTheSteeredWheelsInPlaceOnTheHull) {
    CHalfTrackDynObject& h = Make(*HalfTrackRecord());
    const FVEC3 start = WheelInHull(0);
    EXPECT_NEAR(start.x, 1.8f, 1e-4f);
    EXPECT_NEAR(start.z, 0.9f, 1e-4f);
    for (const float yaw : {30.0f, 200.0f, 30.0f}) {
        h.MoveTo(FVEC3{500, 200, -300}, FVEC3{0, yaw, 0});
        const FVEC3 now = WheelInHull(0);
        EXPECT_NEAR(now.x, start.x, 1e-4f) << yaw;
        EXPECT_NEAR(now.y, start.y, 1e-4f);
        EXPECT_NEAR(now.z, start.z, 1e-4f);
    }
    const float half = 0.3f;
    h.SetOrientation(plat::PhysQuat{std::cos(half), std::sin(half), 0, 0});
    const FVEC3 turned = WheelInHull(1);
    EXPECT_NEAR(turned.x, 1.8f, 1e-4f);
    EXPECT_NEAR(turned.z, -0.9f, 1e-4f);
}

TEST_F(HalfTrackTest, DrivesAlongItsHeadingAndTurnsByItsFrontWheels) {
    Ground();
    CHalfTrackDynObject& h = Make(*HalfTrackRecord());
    Run(0.5f);
    const plat::PhysVec3 start = plat::PhysBodyGetPosition(h.GetBody());
    h.SetDriveDemand(1.0f);
    Run(2.5f);
    const plat::PhysVec3 ahead = plat::PhysBodyGetPosition(h.GetBody());
    EXPECT_GT(ahead.z - start.z, 3.0f);  // yaw 0 heads along +z
    EXPECT_LT(std::fabs(ahead.x - start.x), 0.3f);
    float before[16];
    plat::PhysBodyGetTransform(h.GetBody(), before);
    h.SetSteering(1.0f);
    Run(3.0f);
    float after[16];
    plat::PhysBodyGetTransform(h.GetBody(), after);
    const float cosTurn = before[0] * after[0] + before[2] * after[2];
    EXPECT_LT(cosTurn, 0.95f);  // the heading turned by more than 18 degrees
    EXPECT_GT(after[5], 0.95f);
    EXPECT_GT(plat::PhysBodyGetPosition(h.GetBody()).y, -0.2f);
}

}  // namespace
