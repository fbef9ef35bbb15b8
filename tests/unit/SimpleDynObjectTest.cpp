// Simple physics objects (crates, barrels, balls) in a physics world with a flat static ground of
// the world material: falling and settling, the tilt cone, freezing into scenery and back, and the
// ground contact rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/SimpleDynObject.h"
#include "world/EnvInstance.h"

#include "DynamicsTestSupport.h"

namespace {

// A record as the data file's table lays it out: shape 2 box or 1 sphere of 100 units.
std::unique_ptr<CDynDataRecord> SimpleRecord(int shape, float tilt, float mass = 20.0f) {
    // The cells that vary between tests are 0 for the mass, 8 for the tilt and 9 for the shape.
    // The rest stay fixed, so two records differ only by the arguments given here.
    auto r = std::make_unique<CDynDataRecord>(DYN_SIMPLE, 21);
    r->SetF(0, mass);
    r->SetF(1, 40.0f);
    for (int cell = 2; cell <= 4; ++cell) r->SetF(cell, 100.0f);
    r->SetF(8, tilt);
    r->SetI(9, shape);
    r->SetF(10, 50.0f);
    for (int cell = 14; cell <= 16; ++cell) r->SetF(cell, 100.0f);
    r->SetI(20, 0);
    return r;
}

// Positions given to Make are in game units, while the physics calls work in metres, 100 units to
// the metre. A crate set at y 250 therefore starts at 2.5 in the physics world.
class SimpleDynObjectTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        DynamicsWorldTest::SetUp();
        ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                          plat::PhysVec3{100.0f, 1.0f, 100.0f});
        // The translation sits in elements 12 to 14. The slab is 1 m thick, so lowering its centre
        // by 0.5 m puts its top face at exactly y 0, the level that the resting heights in the
        // tests count from.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(ground, m);
        plat::PhysSpaceInsert(ground);
    }
    void TearDown() override {
        // The objects go first, while the physics world they have bodies in still exists. The
        // instances they point to are kept until the fixture itself is destroyed.
        objects.clear();
        DynamicsWorldTest::TearDown();
    }
    // Both vectors hold pointers, so the returned object stays at its address when later calls
    // make the vectors grow. Some callers pass a temporary record that is gone after the
    // statement, so nothing may refer to it later.
    CSimpleDynObject* Make(const CDynDataRecord& record, const FVEC3& at) {
        objects.push_back(std::make_unique<CSimpleDynObject>());
        instances.push_back(std::make_unique<CEnvInstance>());
        objects.back()->SetUp(at, FVEC3{}, instances.back().get(), record);
        manager->AddObject(objects.back().get());
        return objects.back().get();
    }
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.02f) {
            // The clock moves before the step, so each step finds 20 ms of new time. Run(1.0f) is
            // about 50 steps.
            clock->AdvanceMs(20);
            manager->Step();
        }
    }

    plat::PhysModel* ground = nullptr;
    std::vector<std::unique_ptr<CEnvInstance>> instances;
    std::vector<std::unique_ptr<CSimpleDynObject>> objects;
};

TEST_F(SimpleDynObjectTest, ACrateFallsSettlesAndIsSteadyOnlyAfterThreeSeconds) {
    const auto crate = SimpleRecord(2, -1.0f);
    CSimpleDynObject* object = Make(*crate, FVEC3{0.0f, 300.0f, 0.0f});
    EXPECT_TRUE(object->IsTag("SMPD"));
    EXPECT_FLOAT_EQ(object->GetMass(), 20.0f);
    // The two runs lie on either side of the 3 s limit: 2.5 s is too early, and 1 s more makes 3.5
    // s. The crate has long come to rest by the first check, so only the time can hold the state
    // back.
    Run(2.5f);
    EXPECT_EQ(object->GetState(), 0) << "not before 3 s";
    FVEC3 at;
    instances[0]->GetPosition(at);
    EXPECT_NEAR(at.y, 50.0f, 3.0f) << "the instance follows the body, resting on its half height";
    Run(1.0f);
    EXPECT_EQ(object->GetState(), 1);
    // A record without a shape gets a body and no model: it falls through the ground.
    const auto ghost = SimpleRecord(0, -1.0f);
    CSimpleDynObject* fallthrough = Make(*ghost, FVEC3{500.0f, 100.0f, 0.0f});
    EXPECT_EQ(fallthrough->GetModel().GetModel(), nullptr);
    Run(1.0f);
    // The slab reaches from 0 down to -1 m, so a body below -1 has passed right through it and is
    // not merely sunk into it.
    EXPECT_LT(plat::PhysBodyGetPosition(fallthrough->GetBody()).y, -1.0f);
}

TEST_F(SimpleDynObjectTest, TiltCellMakesAConeOnlyWithinZeroToOneEighty) {
    // The cases sit on the limits: 0 still makes a joint, 180 no longer does, and a negative tilt
    // means no cone.
    const struct {
        float tilt;
        bool joint;
    } cases[] = {{0.0f, true}, {45.0f, true}, {179.0f, true}, {180.0f, false}, {-1.0f, false}};
    for (const auto& c : cases) {
        CSimpleDynObject* object = Make(*SimpleRecord(1, c.tilt), FVEC3{});
        EXPECT_EQ(object->GetConeJoint() != nullptr, c.joint) << c.tilt;
    }
    // A barrel with a cone of 0 stays upright when pushed at its top.
    CSimpleDynObject* barrel = Make(*SimpleRecord(1, 0.0f), FVEC3{1000.0f, 50.0f, 0.0f});
    barrel->Push(FVEC3{50000.0f, 0.0f, 0.0f}, FVEC3{0.0f, 50.0f, 0.0f});
    Run(1.0f);
    float m[16];
    plat::PhysBodyGetTransform(barrel->GetBody(), m);
    // Element 5 is the vertical part of the body's up axis, the cosine of its lean. More than 0.95
    // allows about 18 degrees.
    EXPECT_GT(m[5], 0.95f) << "its up axis stays up";
}

TEST_F(SimpleDynObjectTest, FrozenObjectsStayAsSceneryAndCarryOthers) {
    CSimpleDynObject* base = Make(*SimpleRecord(2, -1.0f), FVEC3{0.0f, 50.0f, 0.0f});
    Run(0.5f);
    base->MakeStatic();
    const uint32_t frozenFlags = base->GetFlags();
    // The mask picks out three bits, and the comparison wants static and disabled set and enabled
    // clear. Other flags may have any value.
    EXPECT_EQ(frozenFlags & (CSimpleDynObject::kFlagStatic | CDynObject::kFlagDisabled | CDynObject::kFlagEnabled),
              CSimpleDynObject::kFlagStatic | CDynObject::kFlagDisabled);
    EXPECT_FALSE(base->IsAwake());
    base->MakeStatic();
    EXPECT_EQ(base->GetFlags(), frozenFlags) << "twice does nothing";
    // A crate dropped on the frozen one rests on it.
    CSimpleDynObject* top = Make(*SimpleRecord(2, -1.0f), FVEC3{0.0f, 250.0f, 0.0f});
    Run(2.0f);
    // The frozen crate's top is at 100 units and the upper crate's centre lies 50 above it, which
    // gives 150 units or 1.5 m.
    EXPECT_NEAR(plat::PhysBodyGetPosition(top->GetBody()).y, 1.5f, 0.05f);
    // Released, it is dynamic again; releasing a dynamic object changes nothing.
    base->SetFlags(0);
    EXPECT_TRUE(base->IsAwake());
    EXPECT_EQ(base->GetFlags() & CSimpleDynObject::kFlagStatic, 0u);
    const uint32_t flags = top->GetFlags();
    top->MakeDynamic();
    EXPECT_EQ(top->GetFlags(), flags);
    EXPECT_EQ(base->GetState(), 0) << "released: steady again only after 3 s";
}

TEST_F(SimpleDynObjectTest, GroundContactsKeepShallowOnesAtZeroDepthAndDropDuplicates) {
    CSimpleDynObject* crate = Make(*SimpleRecord(2, -1.0f), FVEC3{});
    const plat::PhysModelPair pair{crate->GetModel().GetModel(), ground};
    plat::PhysContact first;
    first.normal = plat::PhysVec3{0, 1, 0};
    first.penetration = 0.005f;
    // The callback is called by hand, without a step. A result of 1 keeps the contact and 0 drops
    // it; here 5 mm of depth is kept but set to zero.
    EXPECT_EQ(CSimpleDynObject::SimpleGroundContact(pair, first), 1);
    EXPECT_EQ(first.penetration, 0.0f);
    plat::PhysContact twin = first;
    twin.index = 1;
    // A later contact reaches the earlier ones through its index and the pointer to the first, and
    // that is how a duplicate is found. The twin lies 5 mm away at first, then 50 cm.
    twin.first = &first;
    twin.position = plat::PhysVec3{0.005f, 0, 0};
    EXPECT_EQ(CSimpleDynObject::SimpleGroundContact(pair, twin), 0) << "same normal within 1 cm";
    twin.position = plat::PhysVec3{0.5f, 0, 0};
    EXPECT_EQ(CSimpleDynObject::SimpleGroundContact(pair, twin), 1) << "another corner of the box";
    // Between two simple objects: shallow contacts are dropped.
    plat::PhysContact shallow;
    shallow.penetration = 0.0005f;
    EXPECT_EQ(CSimpleDynObject::SimpleContact(pair, shallow), 0);
}

}  // namespace
