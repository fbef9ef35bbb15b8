// The taxiing plane: thrust and side force, static and dynamic switching, canopies, the propeller
// node, its contacts and impacts, and rolling and turning on the flat.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Core/Hash.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/NodeOverrideList.h"
#include "tests/unit/ParticleTestSupport.h"
#include "tests/unit/DynamicsTestSupport.h"
#include "world/EnvInstance.h"

namespace {

// The drivable-plane record's cells, as the ".dyn" format lays them out.
struct PlaneCells {
    // The gaps limit what a fixture may write: 52 cells lie between wheels and partCount and 20
    // between parts and propeller, so the loops in PlaneRecord must stay within those blocks or
    // they overwrite the part count or the propeller flag.
    static constexpr int mass = 0, inertiaBox = 1, centreOfMass = 4, boxASize = 7, boxAOffset = 10;
    static constexpr int boxBSize = 13, boxBOffset = 16, wheelCount = 19, wheels = 20, partCount = 72, parts = 73;
    static constexpr int propeller = 93, propellerAxis = 94, propellerNode = 95, speed = 96, ridden = 97;
};

// Allocates strlen + 1 bytes, the extra one for the terminator strcpy writes, so the record's
// string cell points to heap memory of its own and not to a literal.
char* OwnedText(const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// A 60 kg plane on two main wheels (free slip) and a tail wheel, with up to two canopies side by
// side (data x = +-100).
std::unique_ptr<CDynDataRecord> PlaneRecord(int parts = 1) {
    auto r = std::make_unique<CDynDataRecord>(DYN_DRIVABLEPLANE, DynRecordCells(DYN_DRIVABLEPLANE));
    r->SetF(PlaneCells::mass, 60);
    dyntest::SetCells3(*r, PlaneCells::inertiaBox, 800, 200, 700);
    dyntest::SetCells3(*r, PlaneCells::boxASize, 200, 150, 700);
    dyntest::SetCells3(*r, PlaneCells::boxAOffset, 0, 120, 0);
    dyntest::SetCells3(*r, PlaneCells::boxBSize, 900, 20, 150);
    dyntest::SetCells3(*r, PlaneCells::boxBOffset, 0, 150, 50);
    // A row is x, y, z in data units, 100 to the metre. The y value also goes into base + 2 and
    // base + 7, so changing a wheel's height here changes those two cells with it.
    const float wheels[3][3] = {{150, 30, 100}, {-150, 30, 100}, {0, 20, -300}};
    r->SetI(PlaneCells::wheelCount, 3);
    for (int i = 0; i < 3; ++i) {
        const int base = PlaneCells::wheels + kDynWheelCells * i;
        // 0x04 marks the two main wheels: PlaneWheelContact answers it with slip 1 in both
        // directions, while the tail wheel's 0 gives slip 0.
        r->SetI(base, i < 2 ? 0x04 : 0);
        r->SetF(base + 2, wheels[i][1]);
        dyntest::SetCells3(*r, base + 4, wheels[i][0], wheels[i][1], wheels[i][2]);
        r->SetF(base + 7, wheels[i][1]);
    }
    r->SetI(PlaneCells::partCount, parts);
    for (int i = 0; i < parts; ++i) {
        const int base = PlaneCells::parts + kDynPartCells * i;
        // Part 0 sits at x = +100 and a later one at -100, so the canopy test can choose the
        // nearest by x alone. A third part would land on top of the second.
        dyntest::SetCells3(*r, base, i == 0 ? 100.0f : -100.0f, 200, 80);
        r->SetF(base + 3, 70);
        dyntest::SetCells3(*r, base + 5, 1, 0, 0);
    }
    r->SetI(PlaneCells::propeller, 1);
    // Axis 2 is z, which is why the propeller test expects the cosine in m[0] and 1 in m[10].
    r->SetI(PlaneCells::propellerAxis, 2);
    r->SetS(PlaneCells::propellerNode, OwnedText("Prop hub"));
    r->SetF(PlaneCells::speed, 10);
    r->SetF(PlaneCells::ridden, 15);
    return r;
}

class TaxiPlaneTest : public dyntest::DynamicsWorldTest {
protected:
    // The base fixture goes first because Make and Ground use its manager. Both classes' materials
    // are then created, since the switching test asks for the callback between the plane's body
    // material and the car's chassis material.
    void SetUp() override {
        dyntest::DynamicsWorldTest::SetUp();
        CWheeledDynObject::CreateMaterials();
        CDrivablePlaneDynObject::CreateMaterials();
    }
    // The ground and the plane go before the base fixture is torn down. Members are destroyed only
    // after TearDown, so without the reset the plane would outlast what the base releases. A test
    // that made no ground leaves that pointer null.
    void TearDown() override {
        if (ground != nullptr) {
            plat::PhysModelDestroy(ground);
        }
        plane.reset();
        dyntest::DynamicsWorldTest::TearDown();
    }
    // The new plane replaces the fixture's previous one, which is destroyed here, so a reference
    // from an earlier Make must not be used afterwards. Tests pass *PlaneRecord(), a temporary
    // that lives until the end of the calling statement. The check is EXPECT_TRUE because a fatal
    // ASSERT does not compile in a function that returns a value.
    CDrivablePlaneDynObject& Make(const CDynDataRecord& record, float yaw = 0.0f, int entry = 0) {
        plane = std::make_unique<CDrivablePlaneDynObject>();
        EXPECT_TRUE(plane->SetUp(FVEC3{}, FVEC3{0, yaw, 0}, &hull, record, &hull, &overrides, entry));
        manager->AddObject(plane.get());
        return *plane;
    }
    void Ground() {
        ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                          plat::PhysVec3{400, 1, 400});
        // The last row is the translation: the centre lies at y = -0.5, half the box's height of
        // 1, so the top face is at y = 0.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(ground, m);
        plat::PhysSpaceInsert(ground);
    }
    // Steps at 50 per second, moving the clock 20 ms before each manager step so that timers and
    // physics advance together. Adding 0.5 rounds the count: 0.5 s gives 25 steps and 3 s gives
    // 150.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) {
            clock->AdvanceMs(20);
            manager->Step();
        }
    }
    plat::PhysVec3 Velocity() const { return plat::PhysBodyGetLinearVelocity(plane->GetBody()); }

    // hull serves as both instances handed to SetUp. It and overrides are declared before plane,
    // so they are destroyed after it and the pointers SetUp received stay valid for the plane's
    // whole life.
    CEnvInstance hull;
    CNodeOverrideList overrides;
    std::unique_ptr<CDrivablePlaneDynObject> plane;
    plat::PhysModel* ground = nullptr;
};

// The taxi speed gives only the sign: speed 0.3 with factor 10 yields 3 for taxi 2, not 6. The cap
// applies to the product, so 2 x 10 = 20 becomes 5 before the sign is set.
TEST(TaxiPlaneTableTest, SideForceStrengthIsCappedAndReversedWhenBacking) {
    const struct {
        float speed, factor, taxi, expected;
    } cases[] = {
        {0.0f, 10.0f, 0.0f, 0.0f},   // standing: none
        {0.3f, 10.0f, 2.0f, 3.0f},   // |v| x factor
        {2.0f, 10.0f, 2.0f, 5.0f},   // at most 5
        {0.3f, 10.0f, -2.0f, -3.0f}, // backing: reversed
        {2.0f, 10.0f, -2.0f, -5.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(CDrivablePlaneDynObject::SteeringStrength(c.speed, c.factor, c.taxi), c.expected);
    }
}

TEST_F(TaxiPlaneTest, ThrustIsFactorTimesTaxiSpeedAlongTheHeadingAndNoneAtRest) {
    CDrivablePlaneDynObject& p = Make(*PlaneRecord());
    plat::PhysWorld* world = manager->GetWorld();
    // Taxi speed 0: a step changes nothing but the fall.
    p.SetSteering(1.0f);
    // Update puts the forces on the body and the world step turns them into velocity. The world is
    // stepped directly so that exactly one Update lies behind the measured speed.
    p.Update(0.02f);
    plat::PhysWorldStep(world, 0.02f);
    EXPECT_NEAR(Velocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(Velocity().z, 0.0f, 1e-6f);
    plat::PhysBodySetAngularVelocity(p.GetBody(), plat::PhysVec3{});
    // Taxi speed 0.06 (demand 1 x 10, 0.02 s at x3): thrust 10 x 0.6 = 6 N on 60 kg.
    p.SetSteering(0.0f);
    p.SetThrottle(1.0f);
    // Clears the speed gained by falling in the first step, so the velocity read below comes from
    // a single step.
    plat::PhysBodySetLinearVelocity(p.GetBody(), plat::PhysVec3{});
    p.Update(0.02f);
    ASSERT_FLOAT_EQ(p.GetTaxiSpeed(), 0.6f);
    float t[16];
    // The heading is read before the step, as the thrust was applied along it. Elements 0 to 2 are
    // the forward axis and 8 to 10 the sideways axis. The expected gain is 6 / 60 x 0.02 = 0.002
    // m/s.
    plat::PhysBodyGetTransform(p.GetBody(), t);
    plat::PhysWorldStep(world, 0.02f);
    const plat::PhysVec3 v = Velocity();
    const float along = v.x * t[0] + v.y * t[1] + v.z * t[2];
    EXPECT_NEAR(along, 6.0f / 60.0f * 0.02f, 2e-4f);
    EXPECT_NEAR(v.x * t[8] + v.z * t[10], 0.0f, 1e-5f);  // nothing sideways without steering
}

TEST_F(TaxiPlaneTest, StaticAndDynamicSwitchTheBodyTheModelsAndTheVehiclePairs) {
    CDrivablePlaneDynObject& p = Make(*PlaneRecord());
    plat::PhysWorld* world = manager->GetWorld();
    const int body = CDrivablePlaneDynObject::BodyMaterial();
    const int car = CWheeledDynObject::ChassisMaterial();
    // The callback is looked up by two material ids that come from static functions, so this
    // checks the pair of materials and not this one plane.
    ASSERT_TRUE(plat::PhysMaterialHasPairCallback(world, body, car));
    p.MakeDynamic();  // already dynamic: nothing
    EXPECT_EQ(p.GetFlags() & CDrivablePlaneDynObject::kFlagStatic, 0u);
    p.MakeStatic();
    EXPECT_NE(p.GetFlags() & CDrivablePlaneDynObject::kFlagStatic, 0u);
    EXPECT_NE(p.GetFlags() & CDynObject::kFlagDisabled, 0u);
    EXPECT_FALSE(plat::PhysBodyIsEnabled(p.GetBody()));
    // A static plane's models have no body, which is what lets them stay behind when the body is
    // moved below.
    EXPECT_EQ(plat::PhysModelGetBody(p.GetBox(0).GetModel()), nullptr);
    EXPECT_FALSE(plat::PhysMaterialHasPairCallback(world, body, car));
    float before[16];
    plat::PhysModelGetTransform(p.GetBox(1).GetModel(), before);
    p.MakeStatic();  // already static: nothing
    // The static models stay where they were while the body moves away.
    plat::PhysBodySetPosition(p.GetBody(), plat::PhysVec3{5, 5, 5});
    float still[16];
    plat::PhysModelGetTransform(p.GetBox(1).GetModel(), still);
    // Element 13 is the y translation, so the heights are compared.
    EXPECT_FLOAT_EQ(still[13], before[13]);
    p.MakeDynamic();
    EXPECT_EQ(p.GetFlags() & CDrivablePlaneDynObject::kFlagStatic, 0u);
    EXPECT_NE(p.GetFlags() & CDynObject::kFlagEnabled, 0u);
    EXPECT_EQ(plat::PhysModelGetBody(p.GetBox(1).GetModel()), p.GetBody());
    EXPECT_TRUE(plat::PhysMaterialHasPairCallback(world, body, car));
    float back[16];
    plat::PhysModelGetTransform(p.GetBox(1).GetModel(), back);
    // The second box's offset is 150 data units, or 1.5 m. With the body at y = 5 the model must
    // stand at 6.5, which shows that it follows the body again and has not kept its static place.
    EXPECT_NEAR(back[13], 5.0f + 1.5f, 1e-4f);  // bound again at its offset
    // The flags word switches too.
    p.SetFlags(p.GetFlags() | CDrivablePlaneDynObject::kFlagStatic);
    EXPECT_EQ(plat::PhysModelGetBody(p.GetBox(0).GetModel()), nullptr);
}

TEST_F(TaxiPlaneTest, CanopiesOpenNearestAndSnapOpen) {
    CDrivablePlaneDynObject& none = Make(*PlaneRecord(0));
    EXPECT_EQ(none.OpenNearestPart(0, 0, 0), CDrivablePlaneDynObject::kNoPart);
    EXPECT_EQ(none.SnapNearestPartOpen(0, 0, 0), CDrivablePlaneDynObject::kNoPart);
    // This destroys the plane without canopies, so the reference none is not used from here on.
    CDrivablePlaneDynObject& p = Make(*PlaneRecord(2));
    // Set up at yaw 0 the plane faces -z and the canopy at data x = +100 sits at world x = +100.
    EXPECT_EQ(p.OpenNearestPart(100, 200, 0), 0);
    // Opening only sets the target and leaves the swing to later steps, whereas snapping below
    // puts the angle at openAngle at once.
    EXPECT_EQ(p.GetPart(0).target, 1);
    EXPECT_EQ(p.SnapNearestPartOpen(-100, 200, 0), 1);
    EXPECT_FLOAT_EQ(p.GetPart(1).angle, p.GetPart(1).openAngle);
    p.ClosePart(1);
    p.ClosePart(2);  // outside the part count: nothing
    p.ClosePart(-1);
    EXPECT_EQ(p.GetPart(1).target, 0);
}

TEST_F(TaxiPlaneTest, ThePropellerClaimsItsEntryAndTurnsWithinAFullCircle) {
    CDrivablePlaneDynObject& p = Make(*PlaneRecord(), 0.0f, 3);
    const CNodeOverride& entry = overrides.entries[3];
    EXPECT_EQ(entry.active, 1);
    EXPECT_EQ(entry.nodeHash, CalcHash("Prop hub"));
    // One hundred steps of 0.037 s make 3.7 s of turning, and the range is checked after each one
    // so that a missed wrap shows at the step where it happens.
    for (int i = 0; i < 100; ++i) {
        p.PostStep(0.037f);
        ASSERT_GE(p.GetPropellerAngle(), 0.0f);
        ASSERT_LT(p.GetPropellerAngle(), 360.0f);
    }
    // The matrix turns about z by the angle before the last advance.
    const float before = p.GetPropellerAngle();
    // A step of zero time writes the matrix from the current angle and then advances by nothing,
    // so the matrix and the angle read just before it can be compared.
    p.PostStep(0.0f);
    const float* m = reinterpret_cast<const float*>(&entry.matrix);
    EXPECT_NEAR(m[0], std::cos(before * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_NEAR(m[10], 1.0f, 1e-6f);
    // An entry outside the list claims nothing and turns nothing.
    reports.clear();
    CDrivablePlaneDynObject& q = Make(*PlaneRecord(), 0.0f, CNodeOverrideList::kMaxEntries);
    EXPECT_EQ(q.GetPropellerEntry(), -1);
    EXPECT_EQ(q.GetFlags() & CDrivablePlaneDynObject::kFlagHasPropeller, 0u);
    EXPECT_FALSE(reports.empty());
}

struct PlaneDamageLog {
    // The damage callback is a plain function pointer without a context argument, so the count has
    // to be static. It carries over between uses and must be set to 0 before a check.
    static inline int calls = 0;
    static int Count(CEnvInstance*, float, CEnvInstance*) {
        ++calls;
        return 1;
    }
};

// Its wheels raise dust on dusty ground while the plane rolls at 0.5 m/s or more.
TEST_F(TaxiPlaneTest, WheelContactsOnDustyGroundRaiseDustWhileItRolls) {
    TestParticleRing ring;
    dyntest::DustyGround dusty;
    hull.renderStamp = CEnvInstance::s_renderFrame;
    for (float speed : {0.4f, 0.6f}) {
        CDrivablePlaneDynObject& p = Make(*PlaneRecord());
        // The ring keeps what earlier passes left in it, so the test compares with a count taken
        // for this plane and not with zero.
        const uint32_t before = ring->GetLiveCount();
        // 1.2 s of contacts: the countdown (0.5 s, then 0.3..0.7 s) runs out.
        for (int i = 0; i < 60; ++i) {
            // Sixty contacts 20 ms apart cover 1.2 s, which is the first 0.5 s plus the longest
            // following wait of 0.7 s.
            clock->AdvanceMs(20);
            plat::PhysBodySetLinearVelocity(p.GetBody(), plat::PhysVec3{speed, 0, 0});
            plat::PhysContact c;
            dusty.Fill(c);
            CDrivablePlaneDynObject::PlaneWheelContact(plat::PhysModelPair{p.GetWheel(2).model.GetModel(), nullptr}, c);
        }
        EXPECT_EQ(ring->GetLiveCount() > before, speed >= 0.5f) << speed << " m/s";
        manager->RemoveObject(plane.get());
    }
}

TEST_F(TaxiPlaneTest, WheelSlipsImpactsAndNoFallDamage) {
    CDrivablePlaneDynObject& p = Make(*PlaneRecord());
    for (int i = 0; i < 3; ++i) {
        plat::PhysContact c;
        c.penetration = 0.01f;
        c.normal = plat::PhysVec3{0, 1, 0};
        // The contact heads its own list of one.
        c.first = &c;
        const plat::PhysModelPair pair{p.GetWheel(i).model.GetModel(), nullptr};
        ASSERT_EQ(CDrivablePlaneDynObject::PlaneWheelContact(pair, c), 1);
        EXPECT_FLOAT_EQ(c.params.slip1, i < 2 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(c.params.slip2, i < 2 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(p.GetImpactDamage(1.9f), 0.0f);
    EXPECT_FLOAT_EQ(p.GetImpactDamage(5.0f), 50.0f);  // capped at 50
    // Falling for seconds: a contact tells only what it touches.
    hull.SetDamageCallback(&PlaneDamageLog::Count);
    plat::PhysBodySetLinearVelocity(p.GetBody(), plat::PhysVec3{0, -10, 0});
    // The clock moves 3 s while Update is told of 0.6 s. The world is not stepped, so the body
    // keeps its -10 m/s throughout.
    for (int i = 0; i < 30; ++i) {
        p.Update(0.02f);
        clock->AdvanceMs(100);
    }
    plat::PhysContact contact;
    plat::PhysPairResult result{};
    result.body1 = p.GetBody();
    result.touch = true;
    result.generated = &contact;
    result.generatedCount = 1;
    result.kept = &contact;
    result.keptCount = 1;
    // Set to zero after the fall, so the count covers the crush pair alone.
    PlaneDamageLog::calls = 0;
    EXPECT_EQ(CDrivablePlaneDynObject::PlaneCrushPair(result), 1);
    EXPECT_EQ(PlaneDamageLog::calls, 0);
}

TEST_F(TaxiPlaneTest, RollsForwardUnderThrustAndTurns) {
    Ground();
    CDrivablePlaneDynObject& p = Make(*PlaneRecord());
    // Half a second lets the plane settle on its wheels before the start position and heading are
    // taken.
    Run(0.5f);
    float t[16];
    plat::PhysBodyGetTransform(p.GetBody(), t);
    const plat::PhysVec3 start = plat::PhysBodyGetPosition(p.GetBody());
    p.SetThrottle(1.0f);
    Run(3.0f);
    const plat::PhysVec3 ahead = plat::PhysBodyGetPosition(p.GetBody());
    // Projects the horizontal movement on the heading at the start, so sideways drift does not
    // count towards the 2 m.
    EXPECT_GT((ahead.x - start.x) * t[0] + (ahead.z - start.z) * t[2], 2.0f);
    p.SetSteering(1.0f);
    // The throttle is still 1 here. Steering needs it, because the side force is zero for a
    // standing plane.
    Run(3.0f);
    float after[16];
    plat::PhysBodyGetTransform(p.GetBody(), after);
    // A dot product below 0.999 means a turn of more than about 2.6 degrees. The up axis check
    // that follows allows a tilt of about 18 degrees.
    EXPECT_LT(t[0] * after[0] + t[2] * after[2], 0.999f);  // the heading turned
    EXPECT_GT(after[5], 0.95f);
    EXPECT_GT(plat::PhysBodyGetPosition(p.GetBody()).y, -0.2f);
}

}  // namespace
