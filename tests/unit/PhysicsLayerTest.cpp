// The physics layer on its own: values it refuses, the conversions it owns, and coarse physical
// sanity of its contacts, callbacks, islands, sleep and joints (never exact trajectories).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/physics/Physics.h"

namespace {

using plat::PhysVec3;

std::vector<std::string> g_physReports;
void RecordPhysReport(const char* line) { g_physReports.emplace_back(line); }

class PhysicsLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_physReports.clear();
        plat::PhysSetReportHook(&RecordPhysReport);
        world = plat::PhysWorldCreate(250, 1000);
        plat::PhysWorldSetGravity(world, PhysVec3{0.0f, -9.81f, 0.0f});
        plat::PhysWorldSetEpsilon(world, 0.0001f);
        plat::PhysWorldSetGamma(world, 0.2f);
    }
    void TearDown() override {
        plat::PhysWorldDestroy(world);
        plat::PhysSetReportHook(nullptr);
    }

    // A static ground box whose top face is y = 0.
    plat::PhysModel* AddGround(int material = 0) {
        plat::PhysModel* ground = plat::PhysModelCreateBox(world, nullptr, material, PhysVec3{40.0f, 1.0f, 40.0f});
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(ground, m);
        plat::PhysSpaceInsert(ground);
        return ground;
    }
    plat::PhysBody* AddBall(PhysVec3 at, float radius = 0.5f, int material = 0, plat::PhysModel** model = nullptr) {
        plat::PhysBody* body = plat::PhysBodyCreate(world);
        plat::PhysBodySetMass(body, 1.0f);
        plat::PhysBodySetPosition(body, at);
        plat::PhysModel* sphere = plat::PhysModelCreateSphere(world, body, material, radius);
        plat::PhysSpaceInsert(sphere);
        if (model != nullptr) {
            *model = sphere;
        }
        return body;
    }
    void Run(float seconds, float dt = 0.02f) {
        for (float t = 0.0f; t < seconds; t += dt) {
            plat::PhysWorldStep(world, dt);
        }
    }

    plat::PhysWorld* world = nullptr;
};

TEST_F(PhysicsLayerTest, MassesAndPrincipalMomentsAreClampedAndBadTensorsReplaced) {
    plat::PhysBody* body = plat::PhysBodyCreate(world);
    const struct {
        float mass;
        float expected;
    } masses[] = {{0.001f, 0.01f}, {5.0f, 5.0f}, {1000.0f, 100.0f}};
    for (const auto& c : masses) {
        plat::PhysBodySetMass(body, c.mass);
        EXPECT_FLOAT_EQ(plat::PhysBodyGetMass(body), c.expected) << c.mass;
    }
    const float big[9] = {500.0f, 0.5f, 0, 0.5f, 0.001f, 0, 0, 0, 2.0f};
    plat::PhysBodySetInertiaTensor(body, big);
    float got[9];
    plat::PhysBodyGetInertiaTensor(body, got);
    EXPECT_FLOAT_EQ(got[0], 100.0f);
    EXPECT_FLOAT_EQ(got[4], 0.01f);
    EXPECT_FLOAT_EQ(got[1], 0.5f) << "off-diagonals are kept";
    EXPECT_TRUE(g_physReports.empty());

    g_physReports.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float refused[][9] = {{1, 0, 0, 0, nan, 0, 0, 0, 1}, {1, 2, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 0, 2, 1, 0, 0, 0, 1}};
    for (const auto& t : refused) {
        plat::PhysBodySetMass(body, 6.0f);
        plat::PhysBodySetInertiaTensor(body, t);
        plat::PhysBodyGetInertiaTensor(body, got);
        EXPECT_FLOAT_EQ(got[0], 1.0f) << "a unit box of mass 6";
        EXPECT_FLOAT_EQ(got[1], 0.0f);
    }
    EXPECT_EQ(g_physReports.size(), 3u);
}

TEST_F(PhysicsLayerTest, ValuesThatAreNotFiniteAreRefusedAndReported) {
    plat::PhysBody* body = AddBall(PhysVec3{1, 2, 3});
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    plat::PhysBodySetPosition(body, PhysVec3{nan, 0, 0});
    plat::PhysBodySetLinearVelocity(body, PhysVec3{0, inf, 0});
    plat::PhysBodySetAngularVelocity(body, PhysVec3{0, 0, nan});
    plat::PhysBodyAddForce(body, PhysVec3{inf, 0, 0});
    plat::PhysBodyAddImpulse(body, PhysVec3{nan, 0, 0});
    plat::PhysBodyAddTorque(body, PhysVec3{0, -inf, 0});
    plat::PhysBodySetMass(body, nan);
    plat::PhysBodySetMass(body, 0.0f);
    plat::PhysBodySetQuaternion(body, plat::PhysQuat{nan, 0, 0, 0});
    plat::PhysBodySetQuaternion(body, plat::PhysQuat{2, 0, 0, 0});
    EXPECT_EQ(g_physReports.size(), 10u);
    EXPECT_EQ(plat::PhysModelCreateSphere(world, body, 0, 0.0f), nullptr);
    EXPECT_EQ(plat::PhysModelCreateBox(world, body, 0, PhysVec3{1, nan, 1}), nullptr);
    EXPECT_EQ(plat::PhysModelCreateCapsule(world, body, 0, -1.0f, 1.0f), nullptr);
    EXPECT_EQ(g_physReports.size(), 13u);

    plat::PhysWorldSetGravity(world, PhysVec3{0, 0, 0});
    plat::PhysWorldStep(world, 0.05f);
    const PhysVec3 p = plat::PhysBodyGetPosition(body);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_FLOAT_EQ(plat::PhysBodyGetMass(body), 1.0f);
}

// The matrix rows are the body's axes in world space, (w, x, y, z) the quaternion order.
TEST_F(PhysicsLayerTest, TransformRowsAreBodyAxesAndQuaternionIsWFirst) {
    plat::PhysBody* body = plat::PhysBodyCreate(world);
    const float half = 0.70710678f;  // a quarter turn about y
    plat::PhysBodySetQuaternion(body, plat::PhysQuat{half, 0, half, 0});
    plat::PhysBodySetPosition(body, PhysVec3{4, 5, 6});
    float m[16];
    plat::PhysBodyGetTransform(body, m);
    const float expected[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 4, 5, 6, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
    }
    plat::PhysBody* other = plat::PhysBodyCreate(world);
    plat::PhysBodySetTransform(other, m);
    const plat::PhysQuat q = plat::PhysBodyGetQuaternion(other);
    EXPECT_NEAR(std::fabs(q.w), half, 1e-5f);
    EXPECT_NEAR(q.y * (q.w < 0 ? -1.0f : 1.0f), half, 1e-5f);
}

TEST_F(PhysicsLayerTest, BallsSettleOnTheGroundWithEitherSolverThenSleep) {
    for (const int solver : {plat::kPhysSolverDirect, plat::kPhysSolverIterative}) {
        SCOPED_TRACE(solver);
        TearDown();
        SetUp();
        plat::PhysWorldSetSolver(world, solver);
        plat::PhysWorldSetAutoSleep(world, true, plat::PhysSleepThresholds{});
        plat::PhysMaterialSetPairParams(world, 0, 0, plat::PhysContactParams{2, 2.0f, 2.0f, 0.3f, 0.001f});
        AddGround();
        plat::PhysBody* ball = AddBall(PhysVec3{0, 3, 0});
        EXPECT_FLOAT_EQ(plat::PhysBodyGetEnabledTime(ball), 0.0f);
        plat::PhysWorldStep(world, 0.02f);
        EXPECT_NEAR(plat::PhysBodyGetEnabledTime(ball), 0.02f, 1e-6f);
        Run(4.0f);
        EXPECT_NEAR(plat::PhysBodyGetPosition(ball).y, 0.5f, 0.05f);
        EXPECT_FALSE(plat::PhysBodyIsEnabled(ball)) << "asleep once at rest";

        // An impulse wakes nothing by itself; enabling does, with the enabled time back at 0.
        plat::PhysBodyEnable(ball);
        EXPECT_FLOAT_EQ(plat::PhysBodyGetEnabledTime(ball), 0.0f);
        plat::PhysBodyAddImpulse(ball, PhysVec3{0, 5, 0});
        plat::PhysWorldStep(world, 0.02f);
        EXPECT_GT(plat::PhysBodyGetLinearVelocity(ball).y, 4.0f);
    }
}

TEST_F(PhysicsLayerTest, ImpulsesChangeVelocityAtTheNextStepAndDampingSlowsABody) {
    plat::PhysWorldSetGravity(world, PhysVec3{});
    plat::PhysBody* body = plat::PhysBodyCreate(world);
    plat::PhysBodySetMass(body, 2.0f);
    plat::PhysBodyAddImpulse(body, PhysVec3{1, 0, 0});
    EXPECT_FLOAT_EQ(plat::PhysBodyGetLinearVelocity(body).x, 0.0f);
    plat::PhysWorldStep(world, 0.01f);
    EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(body).x, 0.5f, 1e-5f);
    // An impulse off the centre also turns the body.
    const PhysVec3 p = plat::PhysBodyGetPosition(body);
    plat::PhysBodyAddImpulseAtPosition(body, PhysVec3{0, 0, 1}, PhysVec3{p.x + 1.0f, p.y, p.z});
    plat::PhysWorldStep(world, 0.01f);
    EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(body).z, 0.5f, 1e-5f);
    EXPECT_LT(plat::PhysBodyGetAngularVelocity(body).y, -0.1f);

    plat::PhysBody* damped = plat::PhysBodyCreate(world);
    plat::PhysBodySetDamping(damped, 1.0f, 1.0f);
    plat::PhysBodySetLinearVelocity(damped, PhysVec3{1, 0, 0});
    plat::PhysBodySetAngularVelocity(damped, PhysVec3{0, 2, 0});
    Run(1.0f, 0.01f);
    EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(damped).x, std::exp(-1.0f), 0.03f);
    EXPECT_NEAR(plat::PhysBodyGetAngularVelocity(damped).y, 2.0f * std::exp(-1.0f), 0.06f);
}

// A floor at y = 0 of two triangles, one of them wound against its normal, as a fixed mesh the
// list's generator hands over with a filter that may leave a triangle out.
struct GroundFixture {
    float vertices[4][3] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    int indices[6] = {0, 1, 2, 0, 3, 2};
    float normals[6] = {0, 1, 0, 0, 1, 0};
    int owners[2] = {0, 1};
    int queries = 0;
    float lastRadius = 0.0f;
    plat::PhysModelPair lastPair{};
    int leftOut = -1;  // the triangle the filter leaves out (-1 none)
    plat::PhysMesh* mesh = nullptr;
    GroundFixture() {
        void* data[2] = {&owners[0], &owners[1]};
        mesh = plat::PhysMeshCreate(&vertices[0][0], 4, indices, 2, normals, data);
    }
    ~GroundFixture() { plat::PhysMeshDestroy(mesh); }
};
GroundFixture* g_ground = nullptr;

bool KeepGroundTriangle(void* context, const plat::PhysMesh* mesh, int triangle) {
    EXPECT_EQ(context, g_ground);
    EXPECT_EQ(mesh, g_ground->mesh);
    return triangle != g_ground->leftOut;
}

void GenerateGround(const plat::PhysModelPair& pair, const PhysVec3& centre, float radius, plat::PhysMeshQuery* query) {
    (void)centre;
    ++g_ground->queries;
    g_ground->lastRadius = radius;
    g_ground->lastPair = pair;
    plat::PhysMeshQueryCollide(query, g_ground->mesh, &KeepGroundTriangle, g_ground);
}

std::vector<void*> g_elements;
int g_pairCalls = 0;
int g_touchless = 0;
int g_pairAnswer = 1;
int RecordPair(plat::PhysPairResult& result) {
    ++g_pairCalls;
    if (!result.touch) {
        ++g_touchless;
    }
    for (int i = 0; i < result.generatedCount; ++i) {
        g_elements.push_back(result.generated[i].elementData);
        EXPECT_GT(result.generated[i].normal.y, 0.9f) << "pushes the first model (the ball) up";
    }
    return g_pairAnswer;
}
int g_contactAnswer = 1;
int FilterContact(const plat::PhysModelPair&, plat::PhysContact&) { return g_contactAnswer; }

class PhysicsTriangleListTest : public PhysicsLayerTest {
protected:
    void SetUp() override {
        PhysicsLayerTest::SetUp();
        g_ground = &fixture;
        g_elements.clear();
        g_pairCalls = g_touchless = 0;
        g_pairAnswer = g_contactAnswer = 1;
        groundMaterial = plat::PhysMaterialNew(world);
        list = plat::PhysModelCreateTriangleList(world, groundMaterial, 20000.0f, 500, &GenerateGround);
        plat::PhysSpaceInsert(list);
        plat::PhysMaterialSetPairCallback(world, 0, groundMaterial, &RecordPair);
        plat::PhysMaterialSetContactCallback(world, 0, groundMaterial, &FilterContact);
    }
    GroundFixture fixture;
    int groundMaterial = -1;
    plat::PhysModel* list = nullptr;
};

TEST_F(PhysicsTriangleListTest, BallRestsOnGeneratedTrianglesWhoseContactsCarryTheirOwners) {
    plat::PhysModel* model = nullptr;
    plat::PhysBody* ball = AddBall(PhysVec3{2, 3, 1}, 0.5f, 0, &model);
    Run(3.0f);
    EXPECT_NEAR(plat::PhysBodyGetPosition(ball).y, 0.5f, 0.05f);
    EXPECT_GT(fixture.queries, 0);
    EXPECT_EQ(fixture.lastPair.first, model);
    EXPECT_EQ(fixture.lastPair.second, list);
    EXPECT_NEAR(fixture.lastRadius, std::sqrt(3.0f) * 0.5f, 0.01f) << "the bounds' half-diagonal";
    ASSERT_FALSE(g_elements.empty());
    for (void* e : g_elements) {
        EXPECT_TRUE(e == &fixture.owners[0] || e == &fixture.owners[1]);
    }
    EXPECT_GT(g_touchless, 0) << "a falling ball's bounds meet the list before it touches";
}

TEST_F(PhysicsTriangleListTest, TheFilterAndTheListsLimitDecideWhichTrianglesAreMet) {
    // A box across both triangles: contacts on each, then only on the one the filter keeps.
    plat::PhysBody* body = plat::PhysBodyCreate(world);
    plat::PhysBodySetPosition(body, PhysVec3{0, 0.45f, 0});
    plat::PhysSpaceInsert(plat::PhysModelCreateBox(world, body, 0, PhysVec3{4, 1, 4}));
    const struct {
        int leftOut;
        bool first;
        bool second;
    } cases[] = {{-1, true, true}, {0, false, true}, {1, true, false}};
    for (const auto& c : cases) {
        fixture.leftOut = c.leftOut;
        g_elements.clear();
        plat::PhysBodyEnable(body);
        plat::PhysBodySetPosition(body, PhysVec3{0, 0.45f, 0});
        plat::PhysWorldStep(world, 0.001f);
        const auto met = [](void* e) { return std::find(g_elements.begin(), g_elements.end(), e) != g_elements.end(); };
        EXPECT_EQ(met(&fixture.owners[0]), c.first) << c.leftOut;
        EXPECT_EQ(met(&fixture.owners[1]), c.second) << c.leftOut;
    }
    // A list that takes one triangle a query meets only the first the solver tries.
    plat::PhysModel* small = plat::PhysModelCreateTriangleList(world, groundMaterial, 20000.0f, 1, &GenerateGround);
    plat::PhysSpaceRemove(list);
    plat::PhysSpaceInsert(small);
    fixture.leftOut = -1;
    g_elements.clear();
    plat::PhysBodyEnable(body);
    plat::PhysBodySetPosition(body, PhysVec3{0, 0.45f, 0});
    plat::PhysWorldStep(world, 0.001f);
    ASSERT_FALSE(g_elements.empty());
    EXPECT_TRUE(std::all_of(g_elements.begin(), g_elements.end(), [&](void* e) { return e == g_elements[0]; }));
    plat::PhysModelDestroy(small);
}

TEST_F(PhysicsLayerTest, MeshesRefuseBadInputAndAMeshModelCarriesItsTriangleData) {
    const float v[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    const int bad[] = {0, 1, 4};
    EXPECT_EQ(plat::PhysMeshCreate(v, 4, bad, 1, nullptr, nullptr), nullptr);
    const float nan[] = {0, 0, 0, 1, 0, 0, 0, 0, std::nanf("")};
    const int one[] = {0, 1, 2};
    EXPECT_EQ(plat::PhysMeshCreate(nan, 3, one, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(plat::PhysMeshCreate(v, 4, one, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(g_physReports.size(), 3u);
    // A floor mesh as a plain model of the space: a ball rests on it.
    const float floor[] = {-10, 0, -10, 10, 0, -10, 10, 0, 10, -10, 0, 10};
    const int indices[] = {0, 2, 1, 0, 3, 2};
    const float up[] = {0, 1, 0, 0, 1, 0};
    int owner = 0;
    void* data[] = {&owner, &owner};
    plat::PhysMesh* mesh = plat::PhysMeshCreate(floor, 4, indices, 2, up, data);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(plat::PhysMeshTriangleCount(mesh), 2);
    EXPECT_EQ(plat::PhysMeshTriangleData(mesh, 1), &owner);
    EXPECT_EQ(plat::PhysMeshTriangleData(mesh, 2), nullptr);
    const int material = plat::PhysMaterialNew(world);
    plat::PhysModel* model = plat::PhysModelCreateMesh(world, mesh, material);
    plat::PhysSpaceInsert(model);
    plat::PhysMaterialSetPairCallback(world, 0, material, &RecordPair);
    g_elements.clear();
    plat::PhysBody* ball = AddBall(PhysVec3{1, 2, 1});
    Run(2.0f);
    EXPECT_NEAR(plat::PhysBodyGetPosition(ball).y, 0.5f, 0.05f);
    ASSERT_FALSE(g_elements.empty());
    EXPECT_EQ(g_elements.back(), &owner);
    plat::PhysModelDestroy(model);
    plat::PhysMeshDestroy(mesh);
}

TEST_F(PhysicsTriangleListTest, CallbacksThatDropContactsLetTheBallFallThrough) {
    const struct {
        int contactAnswer;
        int pairAnswer;
    } cases[] = {{0, 1}, {1, 0}};
    for (const auto& c : cases) {
        g_contactAnswer = c.contactAnswer;
        g_pairAnswer = c.pairAnswer;
        plat::PhysBody* ball = AddBall(PhysVec3{0, 1, 0});
        Run(1.0f);
        EXPECT_LT(plat::PhysBodyGetPosition(ball).y, -1.0f) << c.contactAnswer << c.pairAnswer;
        plat::PhysBodyDisable(ball);
    }
    // Clearing the callbacks restores the plain contacts.
    plat::PhysMaterialClearCallbacks(world, 0, groundMaterial);
    EXPECT_FALSE(plat::PhysMaterialHasPairCallback(world, groundMaterial, 0));
    plat::PhysBody* ball = AddBall(PhysVec3{5, 1, 5});
    Run(1.0f);
    EXPECT_NEAR(plat::PhysBodyGetPosition(ball).y, 0.5f, 0.05f);
}

TEST_F(PhysicsTriangleListTest, ExcludedPairsDoNotCollideUntilAModelLeavesTheSpace) {
    plat::PhysModel* model = nullptr;
    plat::PhysBody* ball = AddBall(PhysVec3{0, 1, 0}, 0.5f, 0, &model);
    plat::PhysSpaceDisablePair(model, list);
    EXPECT_TRUE(plat::PhysSpaceIsPairDisabled(list, model));
    Run(0.5f);
    EXPECT_LT(plat::PhysBodyGetPosition(ball).y, 0.0f);
    EXPECT_EQ(fixture.queries, 0);
    plat::PhysSpaceRemove(model);
    plat::PhysSpaceInsert(model);
    EXPECT_FALSE(plat::PhysSpaceIsPairDisabled(model, list));
}

TEST_F(PhysicsLayerTest, MaterialTableHoldsEighteenAndRefusesPairsOutsideIt) {
    for (int i = 1; i < plat::kPhysMaxMaterials; ++i) {
        EXPECT_EQ(plat::PhysMaterialNew(world), i);
    }
    EXPECT_EQ(plat::PhysMaterialNew(world), -1);
    EXPECT_EQ(g_physReports.size(), 1u);
    plat::PhysMaterialSetPairParams(world, -1, 0, plat::PhysContactParams{2, 1, 1});
    plat::PhysMaterialSetPairParams(world, 0, 18, plat::PhysContactParams{2, 1, 1});
    plat::PhysMaterialSetPairCallback(world, -1, 3, &RecordPair);
    EXPECT_EQ(g_physReports.size(), 4u);

    plat::PhysContactParams negative{2, -5.0f, 3.0f, -0.3f, -1.0f, -0.1f, 0.2f, -4.0f, 0.0f};
    plat::PhysMaterialSetPairParams(world, 3, 5, negative);
    const plat::PhysContactParams got = plat::PhysMaterialGetPairParams(world, 5, 3);
    EXPECT_EQ(got.friction1, 0.0f);
    EXPECT_EQ(got.friction2, 3.0f);
    EXPECT_EQ(got.restitution, 0.0f);
    EXPECT_EQ(got.softness, 0.0f);
    EXPECT_EQ(got.slip1, 0.0f);
    EXPECT_EQ(got.surfaceVelocity1, -4.0f) << "surface velocities keep their sign";
    const plat::PhysContactParams untouched = plat::PhysMaterialGetPairParams(world, 4, 4);
    EXPECT_EQ(untouched.type, 0);
    EXPECT_EQ(untouched.restitution, 0.0f);
}

// Frictions are force limits: a box on a slope holds with the largest float and slides without.
TEST_F(PhysicsLayerTest, FrictionTypesHoldOrReleaseABoxOnAFloor) {
    const struct {
        int type;
        float friction;
        bool slides;
    } cases[] = {{0, FLT_MAX, true}, {2, FLT_MAX, false}, {2, 0.5f, true}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        plat::PhysWorldSetGravity(world, PhysVec3{3.0f, -9.81f, 0.0f});  // a slope seen from the floor
        plat::PhysMaterialSetPairParams(world, 0, 0, plat::PhysContactParams{c.type, c.friction, c.friction});
        AddGround();
        plat::PhysBody* box = plat::PhysBodyCreate(world);
        plat::PhysBodySetPosition(box, PhysVec3{0, 0.5f, 0});
        plat::PhysSpaceInsert(plat::PhysModelCreateBox(world, box, 0, PhysVec3{1, 1, 1}));
        Run(1.0f);
        EXPECT_EQ(plat::PhysBodyGetPosition(box).x > 0.5f, c.slides) << c.type << " " << c.friction;
    }
}

// A body limited to 0.01 s falls that far in a 0.05 s step; another island takes the whole step.
TEST_F(PhysicsLayerTest, IslandsStepWithinTheirBodiesMaximumStep) {
    plat::PhysBody* limited = plat::PhysBodyCreate(world);
    plat::PhysBody* free = plat::PhysBodyCreate(world);
    plat::PhysBody* tiny = plat::PhysBodyCreate(world);
    plat::PhysBodySetPosition(free, PhysVec3{10, 0, 0});
    plat::PhysBodySetPosition(tiny, PhysVec3{20, 0, 0});
    plat::PhysBodySetMaximumStep(limited, 0.01f);
    plat::PhysBodySetMaximumStep(tiny, 0.0001f);
    plat::PhysWorldStep(world, 0.05f);
    EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(limited).y, -0.0981f, 1e-4f);
    EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(free).y, -0.4905f, 1e-4f);
    EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(tiny).y, -0.00981f, 1e-5f) << "never below 0.001 s";
    EXPECT_NEAR(plat::PhysBodyGetEnabledTime(limited), 0.01f, 1e-6f);
    // The maxima last one step.
    plat::PhysWorldStep(world, 0.05f);
    EXPECT_NEAR(plat::PhysBodyGetLinearVelocity(limited).y, -0.0981f - 0.4905f, 1e-4f);
}

TEST_F(PhysicsLayerTest, ConeLimitKeepsTheBodyAxisNearTheConeAxis) {
    plat::PhysWorldSetGravity(world, PhysVec3{});
    const struct {
        float halfAngle;
        bool limited;
    } cases[] = {{0.0f, true}, {0.5f, true}};
    for (const auto& c : cases) {
        plat::PhysBody* body = plat::PhysBodyCreate(world);
        plat::PhysJoint* cone = plat::PhysConeLimitCreate(world, body, PhysVec3{0, 1, 0}, PhysVec3{0, 1, 0}, c.halfAngle);
        ASSERT_NE(cone, nullptr);
        plat::PhysBodySetAngularVelocity(body, PhysVec3{0, 0, 3.0f});
        float maxTilt = 0.0f;
        for (int i = 0; i < 50; ++i) {
            plat::PhysWorldStep(world, 0.02f);
            float m[16];
            plat::PhysBodyGetTransform(body, m);
            maxTilt = std::max(maxTilt, std::acos(std::clamp(m[5], -1.0f, 1.0f)));
        }
        EXPECT_LT(maxTilt, c.halfAngle + 0.1f) << c.halfAngle;
        // Disabled, the same spin tips the body over.
        plat::PhysJointDisable(cone);
        plat::PhysBodySetAngularVelocity(body, PhysVec3{0, 0, 3.0f});
        Run(0.5f);
        float m[16];
        plat::PhysBodyGetTransform(body, m);
        EXPECT_GT(std::acos(std::clamp(m[5], -1.0f, 1.0f)), c.halfAngle + 0.5f);
    }
}

// A limited ball joint's first angle pressed into its 20-degree stop by a steady torque settles
// as near the stop with the middle angle turned well towards its own limit as with it at zero
// (the stop's stiffness of 1000 N m a radian gives about half a degree at 10 N m).
TEST_F(PhysicsLayerTest, LimitedBallHoldsItsFirstStopWhateverTheMiddleAngle) {
    plat::PhysWorldSetGravity(world, PhysVec3{});
    constexpr float kDeg = 3.14159265f / 180.0f;
    const float stops[3] = {20 * kDeg, 75 * kDeg, 20 * kDeg};
    float past[2] = {};
    const float middles[2] = {0.0f, 65.0f};
    for (int i = 0; i < 2; ++i) {
        plat::PhysBody* body = plat::PhysBodyCreate(world);
        plat::PhysBodySetMass(body, 1.0f);
        plat::PhysBodySetDamping(body, 0.9f, 0.9f);
        plat::PhysJoint* ball = plat::PhysLimitedBallCreate(world, body, nullptr);
        ASSERT_NE(ball, nullptr);
        plat::PhysJointSetAnchor(ball, PhysVec3{});
        plat::PhysJointSetAxes(ball, PhysVec3{1, 0, 0}, PhysVec3{0, 1, 0});
        plat::PhysLimitedBallSetLimits(ball, stops, stops, 1000.0f, 1.0f);
        // Turned about the middle axis (z) to the middle angle.
        const float c = std::cos(middles[i] * kDeg), s = std::sin(middles[i] * kDeg);
        const float turned[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        plat::PhysBodySetTransform(body, turned);
        for (int step = 0; step < 200; ++step) {
            float m[16];
            plat::PhysBodyGetTransform(body, m);
            plat::PhysBodyAddTorque(body, PhysVec3{m[0] * 10.0f, m[1] * 10.0f, m[2] * 10.0f});
            plat::PhysWorldStep(world, 0.02f);
        }
        const PhysVec3 angles = plat::PhysLimitedBallGetAngles(ball);
        EXPECT_NEAR(std::fabs(angles.y), middles[i] * kDeg, 10 * kDeg) << middles[i];
        past[i] = std::fabs(angles.x) - stops[0];
        plat::PhysJointDestroy(ball);
        plat::PhysBodyDestroy(body);
    }
    EXPECT_GT(past[0], 0.0f) << "pressed into its stop";
    EXPECT_LT(past[0], 1.0f * kDeg);
    EXPECT_LT(past[1], past[0] * 1.25f) << "as firm with the middle angle at " << middles[1] << " degrees";
}

TEST_F(PhysicsLayerTest, LineSegmentFindsTheNearestModel) {
    AddGround();
    plat::PhysModel* near = nullptr;
    AddBall(PhysVec3{0, 2, 0}, 0.5f, 0, &near);
    plat::PhysSegmentHit hit;
    ASSERT_TRUE(plat::PhysSpaceLineSegment(world, PhysVec3{0, 10, 0}, PhysVec3{0, -10, 0}, hit));
    EXPECT_EQ(hit.model, near);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(plat::PhysSpaceLineSegment(world, PhysVec3{5, 10, 5}, PhysVec3{5, 1, 5}, hit));
}

// A wheel hung below a heavy chassis in a world without gravity.
class PhysicsCarWheelTest : public PhysicsLayerTest {
protected:
    void SetUp() override {
        PhysicsLayerTest::SetUp();
        plat::PhysWorldSetGravity(world, PhysVec3{});
        chassis = plat::PhysBodyCreate(world);
        plat::PhysBodySetMass(chassis, 100.0f);
        wheel = plat::PhysBodyCreate(world);
        plat::PhysBodySetPosition(wheel, PhysVec3{1, 0, 0});
        joint = plat::PhysCarWheelCreate(world, chassis, wheel, PhysVec3{1, 0, 0}, PhysVec3{0, 1, 0}, PhysVec3{1, 0, 0});
    }
    plat::PhysBody* chassis = nullptr;
    plat::PhysBody* wheel = nullptr;
    plat::PhysJoint* joint = nullptr;
};

TEST_F(PhysicsCarWheelTest, MotorsDriveTheAxleAndTheLockHoldsTheSteering) {
    ASSERT_NE(joint, nullptr);
    plat::PhysCarWheelSetHingeMotor(joint, 10.0f, 100.0f);
    plat::PhysCarWheelSetSteeringLock(joint, true);
    for (int i = 0; i < 25; ++i) {
        plat::PhysBodyAddTorque(wheel, PhysVec3{0, 2.0f, 0});  // tries to steer
        plat::PhysWorldStep(world, 0.02f);
    }
    EXPECT_NEAR(plat::PhysCarWheelGetHingeRate(joint), 10.0f, 0.5f);
    EXPECT_NEAR(std::fabs(plat::PhysCarWheelGetHingeAxis(joint).x), 1.0f, 0.01f);
    EXPECT_NEAR(plat::PhysCarWheelGetSteeringAngle(joint), 0.0f, 0.02f);
    plat::PhysCarWheelSetSteeringLock(joint, false);
    for (int i = 0; i < 25; ++i) {
        plat::PhysBodyAddTorque(wheel, PhysVec3{0, 2.0f, 0});
        plat::PhysWorldStep(world, 0.02f);
    }
    EXPECT_GT(std::fabs(plat::PhysCarWheelGetSteeringAngle(joint)), 0.1f);
}

TEST_F(PhysicsCarWheelTest, TravelLimitsStopASoftSuspension) {
    for (const bool limited : {false, true}) {
        TearDown();
        SetUp();
        plat::PhysCarWheelSetSuspension(joint, 50.0f, 5.0f);
        if (limited) {
            plat::PhysCarWheelSetLimits(joint, -0.1f, 0.1f, 0.0f);
        }
        float lowest = 0.0f;
        for (int i = 0; i < 50; ++i) {
            plat::PhysBodyAddForce(wheel, PhysVec3{0, -40.0f, 0});
            plat::PhysBodyAddForce(chassis, PhysVec3{0, 40.0f, 0});
            plat::PhysWorldStep(world, 0.02f);
            lowest = std::min(lowest, plat::PhysCarWheelGetTravel(joint));
        }
        if (limited) {
            EXPECT_GT(lowest, -0.15f);
        } else {
            EXPECT_LT(lowest, -0.3f) << "the spring alone lets it sag";
        }
    }
    EXPECT_EQ(plat::PhysCarWheelCreate(world, chassis, wheel, PhysVec3{}, PhysVec3{1, 0, 0}, PhysVec3{2, 0, 0}), nullptr);
}

}  // namespace
