// The dynamics subsystem's shared maths, the physics object base, and the dynamics manager's step
// rules, object list, world triangles and impact sharing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynObject.h"
#include "dynamics/DynamicsManager.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"

#include "DynamicsTestSupport.h"

namespace {

// The product of mass and speed, once both thresholds are met, up to a cap of 50. The rows pin the
// edges: speed 1.99 and mass 0.4 each give 0, while 0.5 at speed 2.0 gives 1, so both limits are
// inclusive. 3 at 4 gives 12, and 100 at 5 would give 500 but stops at 50.
TEST(DynMathsTest, ImpactValueFollowsItsThresholdsAndCap) {
    const struct {
        float mass, speed, expected;
    } cases[] = {{100.0f, 1.99f, 0.0f}, {0.4f, 2.0f, 0.0f}, {0.5f, 2.0f, 1.0f}, {3.0f, 4.0f, 12.0f}, {100.0f, 5.0f, 50.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(ImpactValue(c.mass, c.speed), c.expected) << c.mass << " " << c.speed;
    }
}

// Matrices act on row vectors, with the translation in elements 12 to 14, so the left factor of a
// product is applied first. With the factors swapped the origin would turn to itself and end at
// (5, 0, 0) instead.
TEST(DynMathsTest, RowVectorProductsApplyTheLeftMatrixFirst) {
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    const float quarterY[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    float product[16];
    MatrixMultiply4x4(translate, quarterY, product);
    const float origin[4] = {0, 0, 0, 1};
    float out[4];
    Vec4Transform(origin, product, out);
    // Moved to x = 5 first, then turned: (5, 0, 0) goes to (0, 0, -5).
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[2], -5.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    // The output is also the left input here, so the multiply must not overwrite elements it still
    // has to read. The origin goes to (0, 0, -5) as before and the added translation moves it to
    // (5, 0, -5).
    MatrixMultiply4x4(product, translate, product);  // in place
    Vec4Transform(origin, product, out);
    EXPECT_NEAR(out[0], 5.0f, 1e-6f);
}

// Two quaternion layouts meet here, PhysQuat with w first and FQUAT with w last, and both the
// direct rotation and the matrix route must turn a vector the same way.
TEST(DynMathsTest, QuaternionsAreWFirstAndAgreeWithTheirMatrix) {
    const float h = std::sqrt(0.5f);
    const plat::PhysQuat q{h, 0.0f, h, 0.0f};  // a quarter turn about y
    FVEC3 rotated;
    QuaternionRotateVector(rotated, q, FVEC3{1, 0, 0});
    EXPECT_NEAR(rotated.z, -1.0f, 1e-6f);
    float m[16] = {};
    QuaternionToMatrix(q, m);
    EXPECT_NEAR(m[2], -1.0f, 1e-6f) << "row 0 is the image of x";
    // A unit quaternion (four squares of 0.25) with one negative part, so a swapped component or a
    // transposed matrix shows up, which the plain turn about y could miss. Each expected component
    // is the row vector times one matrix column, for instance elements 0, 4 and 8 for x.
    const plat::PhysQuat odd{0.5f, 0.5f, -0.5f, 0.5f};
    const FVEC3 v{0.3f, -1.2f, 2.0f};
    QuaternionRotateVector(rotated, odd, v);
    QuaternionToMatrix(odd, m);
    EXPECT_NEAR(rotated.x, v.x * m[0] + v.y * m[4] + v.z * m[8], 1e-5f);
    EXPECT_NEAR(rotated.y, v.x * m[1] + v.y * m[5] + v.z * m[9], 1e-5f);
    EXPECT_NEAR(rotated.z, v.x * m[2] + v.y * m[6] + v.z * m[10], 1e-5f);

    // The conversion only reorders the four numbers. This value is not of unit length (its squares
    // add up to 0.95), so a normalising step would change the bits and fail the exact comparisons
    // and the memcmp of the round trip.
    const FQUAT game{0.1f, 0.2f, 0.3f, 0.9f};
    const plat::PhysQuat kit = KitQuatFromFQUAT(game);
    EXPECT_EQ(kit.w, 0.9f);
    EXPECT_EQ(kit.x, 0.1f);
    const FQUAT back = FQUATFromKitQuat(kit);
    EXPECT_EQ(std::memcmp(&back, &game, sizeof game), 0);
}

// The vector is normalised in place, so the former length is available only as the return value:
// (0, 3, 4) gives 5 and leaves z at 4 / 5. A zero vector has no direction; it reports 0 and
// becomes the x axis, so the caller still holds a unit vector.
TEST(DynMathsTest, NormaliseReturnsTheFormerLengthAndTurnsZeroIntoX) {
    FVEC3 v{0, 3, 4};
    EXPECT_FLOAT_EQ(Vec3NormaliseReturnLength(v), 5.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    FVEC3 zero{};
    EXPECT_FLOAT_EQ(Vec3NormaliseReturnLength(zero), 0.0f);
    EXPECT_FLOAT_EQ(zero.x, 1.0f);
}

// A kind that records what the manager asks of it.
class RecordingDynObject : public CDynObject {
public:
    explicit RecordingDynObject(const char* tag = "TEST") { SetTag(tag); }
    void Update(float dt) override { updates.push_back(dt); }
    void PostStep(float dt) override { postSteps.push_back(dt); }
    CEnvInstance* GetInstance() override { return instance; }
    // Goes through the base's flag switching, so the flag test exercises the real bit handling and
    // not a copy of it.
    void Enable(int on) override { SetEnabledFlags(on); }
    // Linear in the striking speed. The default of 0 makes a harmless striker, which the impact
    // tests rely on for the object they leave alone.
    float GetImpactDamage(float speed) override { return damagePerSpeed * speed; }
    void OnImpact() override { ++impacts; }
    float GetImpactMass() override { return impactMass; }
    int IgnoreCollisionWith(CDynCollisionModel*) override { return 0; }

    // One entry for each call, so the size counts the steps an object was given and the last entry
    // is the latest time step.
    std::vector<float> updates;
    std::vector<float> postSteps;
    CEnvInstance* instance = nullptr;
    float damagePerSpeed = 0.0f;
    float impactMass = 0.0f;
    int impacts = 0;
};

// Only the first four characters count: "RAGDOLL" matches a "RAGD" tag, while "RAGE" differs at
// the fourth. A tag shorter than four characters must still match itself.
TEST(DynObjectTest, TagsCompareFourCharactersAndEnableSwitchesBitsZeroAndOne) {
    RecordingDynObject ragDoll("RAGD");
    EXPECT_EQ(ragDoll.IsTag("RAGDOLL"), 1);
    EXPECT_EQ(ragDoll.IsTag("RAGE"), 0);
    RecordingDynObject shortTag("AB");
    EXPECT_EQ(shortTag.IsTag("AB"), 1);
    RecordingDynObject base;
    base.SetTag("DEFD");
    EXPECT_EQ(base.IsTag("DEFD"), 1);
    // The qualified calls reach the base versions, past the overrides above for damage and mass.
    // By default the time step is passed through unchanged, and damage and mass are 0 whatever the
    // speed.
    EXPECT_FLOAT_EQ(base.CDynObject::LimitTimeStep(0.05f), 0.05f);
    EXPECT_FLOAT_EQ(base.CDynObject::GetImpactDamage(30.0f), 0.0f);
    EXPECT_FLOAT_EQ(base.CDynObject::GetImpactMass(), 0.0f);

    // Enabling twice must give exactly the enabled flag, so the call sets a state and does not
    // toggle it. The unrelated bit 0x100 added next has to survive the switch to disabled, which
    // replaces one state bit by the other.
    base.Enable(1);
    base.Enable(1);
    EXPECT_EQ(base.GetFlags(), CDynObject::kFlagEnabled);
    base.SetFlags(base.GetFlags() | 0x100);
    base.Enable(0);
    EXPECT_EQ(base.GetFlags(), CDynObject::kFlagDisabled | 0x100u);
}

class DynamicsManagerTest : public dyntest::DynamicsWorldTest {
protected:
    void AdvanceMs(uint32_t ms) { clock->AdvanceMs(ms); }
};

// Frame by frame: the clock's advance, then what the objects were told and the world's gamma.
TEST_F(DynamicsManagerTest, StepRules) {
    // The manager keeps plain pointers to these locals. They go at the end of the test body,
    // before TearDown destroys the manager, so it still exists when they leave its list.
    RecordingDynObject first, second;
    manager->AddObject(&first);
    manager->AddObject(&second);
    // The rows form one sequence and cannot be reordered: each interval is measured from the step
    // before. The gammas fit 0.02 + 4 x dt, so 0.04 s gives 0.18 and 0.05 s gives 0.22; at 0.01 s
    // that would be 0.06, but 0.1 is the floor.
    const struct {
        const char* what;
        int advanceMs;  // -1: the clock starts again from 0 and runs 10 ms (a negative interval)
        bool steps;
        float dt;
        float gamma;
    } frames[] = {
        {"the first step is 0.05 s whatever the clock says", 7, true, 0.05f, 0.22f},
        {"an unchanged clock runs nothing", 0, false, 0.0f, 0.0f},
        {"a 20 ms frame", 20, true, 0.02f, 0.1f},
        {"a 10 ms frame keeps the lowest gamma", 10, true, 0.01f, 0.1f},
        {"a 200 ms frame simulates 50 ms", 200, true, 0.05f, 0.22f},
        {"a 40 ms frame", 40, true, 0.04f, 0.18f},
        {"a negative interval counts 50 ms", -1, true, 0.05f, 0.22f},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        const size_t before = first.updates.size();
        if (f.advanceMs < 0) {
            // After the reset the clock reads 10 ms, earlier than the time of the last step, and
            // so the interval comes out negative.
            clock->Reset();
            AdvanceMs(10);
        } else if (f.advanceMs > 0) {
            AdvanceMs(static_cast<uint32_t>(f.advanceMs));
        }
        manager->Step();
        // These asserts stop the test before the last entries are read, since a step that did not
        // run could leave the vectors empty.
        ASSERT_EQ(first.updates.size(), before + (f.steps ? 1 : 0));
        ASSERT_EQ(first.postSteps.size(), first.updates.size());
        ASSERT_EQ(second.updates.size(), first.updates.size());
        // A row that does not step checks only the counts; its zero time step and gamma are
        // placeholders that are not compared.
        if (f.steps) {
            EXPECT_NEAR(first.updates.back(), f.dt, 1e-5f);
            EXPECT_NEAR(first.postSteps.back(), f.dt, 1e-5f);
            EXPECT_NEAR(plat::PhysWorldGetGamma(manager->GetWorld()), f.gamma, 1e-5f);
        }
    }
    // A removed object's entry is skipped and the count stays.
    manager->RemoveObject(&first);
    // The clock has to move, because an unchanged clock runs nothing and the removed object would
    // then seem skipped for the wrong reason.
    AdvanceMs(16);
    const size_t before = first.updates.size();
    manager->Step();
    EXPECT_EQ(first.updates.size(), before);
    EXPECT_EQ(second.updates.size(), before + 1);
    EXPECT_EQ(manager->GetCount(), CDynamicsManager::kRagDollCount + 2) << "after the six pooled rag-dolls";
}

TEST_F(DynamicsManagerTest, AFullListReusesARemovedEntryOrRefuses) {
    std::vector<std::unique_ptr<RecordingDynObject>> objects;
    // The six pooled rag-dolls hold the first entries.
    for (int i = CDynamicsManager::kRagDollCount; i < 100; ++i) {
        // The manager holds the objects' addresses, so each object lives in its own allocation;
        // objects stored directly in the vector would move as it grows.
        objects.push_back(std::make_unique<RecordingDynObject>());
        ASSERT_EQ(manager->AddObject(objects.back().get()), i);
    }
    RecordingDynObject late, later;
    // With all 100 entries taken the add is refused with -1 and one report, and the list is left
    // as it was.
    EXPECT_EQ(manager->AddObject(&late), -1);
    EXPECT_EQ(reports.size(), 1u);
    // Entry 37 is freed before entry 12, yet the next add gets 12: the lowest free entry is
    // reused, not the one freed last. The vector starts after the pool, so an entry's index there
    // is lower by the pool count.
    manager->RemoveObject(objects[37 - CDynamicsManager::kRagDollCount].get());
    manager->RemoveObject(objects[12 - CDynamicsManager::kRagDollCount].get());
    EXPECT_EQ(manager->AddObject(&late), 12);
    EXPECT_EQ(manager->AddObject(&later), 37);
    EXPECT_EQ(manager->GetObject(12), &late);
    EXPECT_EQ(manager->GetCount(), 100);
    // The same object again keeps its one entry (it would be stepped twice), and an object that
    // goes takes its entry with it.
    EXPECT_EQ(manager->AddObject(&late), 12);
    // The repeated add returns the existing entry but is reported, which makes this the second
    // report after the refusal.
    EXPECT_EQ(reports.size(), 2u);
    objects[50 - CDynamicsManager::kRagDollCount].reset();
    EXPECT_EQ(manager->GetObject(50), nullptr);
}

// Two bodies of two recording kinds meeting; the contact group is built by hand.
class DynamicsImpactTest : public DynamicsManagerTest {
protected:
    void SetUp() override {
        // The base comes first because it creates the manager, whose world the two bodies are made
        // in. A stands at x = -1 and B at x = 1 with the contact between them, so a positive x
        // velocity of A, or a negative one of B, drives them together.
        DynamicsManagerTest::SetUp();
        plat::PhysWorld* world = manager->GetWorld();
        bodyA = plat::PhysBodyCreate(world);
        bodyB = plat::PhysBodyCreate(world);
        plat::PhysBodySetUserData(bodyA, &a);
        plat::PhysBodySetUserData(bodyB, &b);
        plat::PhysBodySetPosition(bodyA, plat::PhysVec3{-1, 0, 0});
        plat::PhysBodySetPosition(bodyB, plat::PhysVec3{1, 0, 0});
        a.instance = &instanceA;
        b.instance = &instanceB;
        instanceA.SetDamageCallback(&RecordDamage);
        instanceB.SetDamageCallback(&RecordDamage);
        // The record is static and would carry over from the test before. The handler's answer is
        // static too but is not reset here, so each test sets the answer it needs.
        s_damage.clear();
        contact.position = plat::PhysVec3{0, 0, 0};
        // The result points at the member contact, which has to stay in place for as long as the
        // callback is run on it.
        result = plat::PhysPairResult{{nullptr, nullptr}, bodyA, bodyB, true, &contact, 1, &contact, 1};
    }
    struct Damage {
        CEnvInstance* instance;
        float amount;
        CEnvInstance* other;
    };
    // Static, because the damage callback is a plain function pointer with no argument that could
    // lead back to the fixture.
    static std::vector<Damage> s_damage;
    static int s_answer;
    static int RecordDamage(CEnvInstance* instance, float amount, CEnvInstance* other) {
        s_damage.push_back(Damage{instance, amount, other});
        return s_answer;
    }

    RecordingDynObject a{"CARD"}, b{"TNKD"};
    CEnvInstance instanceA, instanceB;
    plat::PhysBody* bodyA = nullptr;
    plat::PhysBody* bodyB = nullptr;
    plat::PhysContact contact;
    plat::PhysPairResult result{};
};
std::vector<DynamicsImpactTest::Damage> DynamicsImpactTest::s_damage;
int DynamicsImpactTest::s_answer = 1;

TEST_F(DynamicsImpactTest, TheStrikerSharesItsDamageByTheOtherSMass) {
    // Speed 4 at 10 damage for each unit of speed makes the D = 40 that is shared out below.
    plat::PhysBodySetLinearVelocity(bodyA, plat::PhysVec3{4, 0, 0});  // A drives into B
    a.damagePerSpeed = 10.0f;
    a.impactMass = 1.0f;
    b.impactMass = 3.0f;
    s_answer = 0;
    EXPECT_EQ(CDynamicsManager::DynObjectPairCallback(result), 0) << "the last handler's answer";
    ASSERT_EQ(s_damage.size(), 2u);
    // Struck first: D x mS / (mS + mT) = 40 x 1 / 4; then the striker: 40 x 3 / 4.
    EXPECT_EQ(s_damage[0].instance, &instanceB);
    EXPECT_FLOAT_EQ(s_damage[0].amount, 10.0f);
    EXPECT_EQ(s_damage[0].other, &instanceA);
    EXPECT_EQ(s_damage[1].instance, &instanceA);
    EXPECT_FLOAT_EQ(s_damage[1].amount, 30.0f);
    EXPECT_EQ(a.impacts, 1);
    EXPECT_EQ(b.impacts, 1);
}

// Every callback here either finds nothing to report and returns 1, or returns the handler's
// answer. Setting that answer to 0 makes the two cases distinguishable.
TEST_F(DynamicsImpactTest, NoDamageWithoutTouchOrFromAHarmlessStriker) {
    s_answer = 0;
    // B drives into A, but B does no damage (a simple prop): nothing is reported.
    plat::PhysBodySetLinearVelocity(bodyB, plat::PhysVec3{-6, 0, 0});
    a.damagePerSpeed = 10.0f;
    EXPECT_EQ(CDynamicsManager::DynObjectPairCallback(result), 1);
    EXPECT_TRUE(s_damage.empty());
    EXPECT_EQ(a.impacts + b.impacts, 0);
    // Bounds that overlap without touching report nothing either.
    plat::PhysBodySetLinearVelocity(bodyA, plat::PhysVec3{6, 0, 0});
    plat::PhysBodySetLinearVelocity(bodyB, plat::PhysVec3{0, 0, 0});
    // A now strikes at speed 6 with damage to give, so the touch flag alone keeps the pair silent.
    result.touch = false;
    EXPECT_EQ(CDynamicsManager::DynObjectPairCallback(result), 1);
    EXPECT_TRUE(s_damage.empty());
    // Zero masses: each side takes the whole damage.
    result.touch = true;
    // Both masses are still 0, so the share mS / (mS + mT) would be 0 / 0 and has to be handled
    // apart from the normal split.
    EXPECT_EQ(CDynamicsManager::DynObjectPairCallback(result), 0);
    ASSERT_EQ(s_damage.size(), 2u);
    EXPECT_FLOAT_EQ(s_damage[0].amount, s_damage[1].amount);
}

// What one world-triangle query keeps of a polygon, by the moving object's instance flags and
// tag, the polygon's surface and field, and which side of it the query's centre lies.
CWorldMeshCache::Polygon WorldPolygon(uint32_t surfaceFlags, uint16_t field, const FVEC3& normal,
                                      uint32_t passFlags = 0) {
    CWorldMeshCache::Polygon polygon;
    polygon.surfaceFlags = surfaceFlags;
    polygon.passFlags = passFlags;
    polygon.surfaceField = field;
    polygon.worldNormal = normal;
    // With the plane at distance 0, the side a centre lies on is the sign of its dot product with
    // the normal: (1, 0, 0) and (-20, 50, 0) give -20, which is behind.
    polygon.localPlane.Set(normal, 0.0f);  // through the origin
    return polygon;
}

// Each instance flag blocks the pass bit three places lower: 0x80 blocks 0x10, 0x100 blocks 0x20
// and 0x200 blocks 0x40. Bit 0x400 of the surface field refuses the polygon by itself, whatever
// the other bits say, as the 0x401 row shows.
TEST(DynamicsWorldTriangleTest, SurfaceAndInstanceFlagsDecideWhatIsOffered) {
    // The pass-through bits are the surface's second property word; the same bits of the first
    // (the shots' mark 0x20, footprints 0x10, impact dust 0x40) let nothing through.
    const struct {
        uint32_t instanceFlags;
        uint32_t passFlags;
        uint32_t firstWord;
        uint16_t field;
        bool kept;
    } cases[] = {
        {0x80, 0x10, 0, 0, false},   {0x80, 0x20, 0, 0, true},   {0x80, 0x40, 0, 0, true},
        {0x100, 0x10, 0, 0, true},   {0x100, 0x20, 0, 0, false}, {0x100, 0x40, 0, 0, true},
        {0x200, 0x10, 0, 0, true},   {0x200, 0x20, 0, 0, true},  {0x200, 0x40, 0, 0, false},
        {0x380, 0x00, 0, 0, true},   {0, 0, 0, 0x400, false},    {0, 0, 0, 0x401, false},
        {0, 0x70, 0, 0, true},       {0x380, 0, 0x70, 0, true},  {0x100, 0, 0x20, 0, true},
    };
    for (const auto& c : cases) {
        CDynamicsManager::WorldTriangleFilter filter;
        filter.instanceFlags = c.instanceFlags;
        // Above a floor through the origin, so the facing rule keeps every polygon and only the
        // flags decide the outcome.
        filter.localCentre = FVEC3{0, 20, 0};
        EXPECT_EQ(CDynamicsManager::KeepsWorldPolygon(
                      filter, WorldPolygon(c.firstWord, c.field, FVEC3{0, 1, 0}, c.passFlags)),
                  c.kept)
            << std::hex << c.instanceFlags << " pass " << c.passFlags << " first " << c.firstWord << " " << c.field;
    }
}

// A wall is kept only from its front, and a floor from both sides for a vehicle but from above for
// a rag-doll. The tilted row has a normal with y = 0.0998: its centre gives -19.9 + 4.99, about
// -14.9, which is behind, and it is refused like an upright wall.
TEST(DynamicsWorldTriangleTest, WallsFaceOneWayAndFloorsBothWaysExceptForRagDolls) {
    const struct {
        bool ragDoll;
        FVEC3 normal;
        FVEC3 centre;
        uint32_t surfaceFlags;
        bool kept;
    } cases[] = {
        {false, {1, 0, 0}, {20, 50, 0}, 0, true},        // in front of a wall
        {false, {1, 0, 0}, {-20, 50, 0}, 0, false},      // behind it
        {false, {0.995f, 0.0998f, 0}, {-20, 50, 0}, 0, false},  // steep enough to count as a wall
        {false, {0, 1, 0}, {0, -20, 0}, 0, true},        // a floor seen from below
        {true, {0, 1, 0}, {0, -20, 0}, 0, false},
        {true, {0, 1, 0}, {0, 20, 0}, 0, true},
        {true, {0, 1, 0}, {0, 20, 0}, 0x4, false},       // surface flag 4: not for rag-dolls
        {false, {0, 1, 0}, {0, 20, 0}, 0x4, true},
    };
    for (const auto& c : cases) {
        CDynamicsManager::WorldTriangleFilter filter;
        filter.ragDoll = c.ragDoll;
        filter.localCentre = c.centre;
        EXPECT_EQ(CDynamicsManager::KeepsWorldPolygon(filter, WorldPolygon(c.surfaceFlags, 0, c.normal)), c.kept)
            << (c.ragDoll ? "rag-doll" : "vehicle") << " centre " << c.centre.x << "," << c.centre.y << " surface "
            << c.surfaceFlags;
    }
}

}  // namespace
