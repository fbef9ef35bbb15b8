// The rag-doll on the built demo figure (bin/data/Models/Figure.evo, loaded by the demo level's
// environment as the game loads its models) falling onto the demo yard: skipped when the data is
// not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "DemoYardSupport.h"
#include "RagDollFallSupport.h"

#include "Core/MemTrack.h"
#include "Core/Vector.h"
#include "dynamics/RagDollDynObject.h"
#include "dynamics/RagdollLookupList.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/JointTable.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace ragdollfiguretest {

// The level script's terrace beside the ledge: level, its top at y 5, x -860..-450, z -560..90.
constexpr float kTerraceTop = 5.0f;
const FVEC3 kOverTheTerrace{-600.0f, kTerraceTop + 100.0f, -300.0f};

class RagDollFigureTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"/Demo.env", "/Demo.OCT", "/Models/Figure.evo"}) {
            if (!std::filesystem::exists(demoyard::DataFolder() + file))
                GTEST_SKIP() << "the demo level or figure is not built (target demo_level)";
        }
        MEM_OWNER("RagDollFigureTest", "SetUp");
        ASSERT_TRUE(demoyard::LoadDemoYard(world_, yard_));
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
        CRagDollDynObject::CreateMaterial();
        figure_ = world_->GetEnvironment().FindOrLoadModel(-1, "Figure");
        ASSERT_NE(figure_, nullptr);
        SetRagDollLookupsEnabled(1);
    }
    void TearDown() override {
        if (soldier_ != nullptr) {
            soldier_->Detach();
            DeleteAnimInstance(&soldier_);
        }
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        CRagDollDynObject::FreeLookupMemory();
        SetRagDollLookupsEnabled(0);
        level_.reset();
        world_.reset();
    }

    std::unique_ptr<CLevelWorld> world_;
    CEnvInstance* yard_ = nullptr;
    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    CEnvObject* figure_ = nullptr;
    CAnimInstance* soldier_ = nullptr;
};

// Taken over in the soldier's order with its feet 1 m above the terrace and 1 m/s forward (+z):
// on the ground within 2 s, at rest within 5 s, with no shape more than 2 cm into the floor, and
// none sinking deep into it on the way.
TEST_F(RagDollFigureTest, TheDemoFigureFallsOntoTheYardAndComesToRest) {
    soldier_ = NewAnimInstance(nullptr, 0);
    soldier_->Create(0, figure_, nullptr, nullptr, kOverTheTerrace, FVEC3{}, "Soldier");
    ASSERT_NE(soldier_->ragDollLookups, nullptr) << "the built figure qualifies for a rag-doll";
    yard_->AddChild(soldier_);
    int index = -1;
    CRagDollDynObject* doll = level_->Manager().TakeFreeRagDoll(&index, soldier_);
    ASSERT_NE(doll, nullptr);
    soldier_->stateFlags &= ~0x8u;
    doll->TakeOver(soldier_);
    doll->SetVelocity(FVEC3{0.0f, 0.0f, 1.0f}, 100.0f);
    doll->SetCollisionMask(113);
    ASSERT_GT(ragdollfall::LowestShapePoint(*doll), kTerraceTop * 0.01f + 0.8f) << "taken over well above the terrace";

    int onGroundAt = -1;
    float deepest = 1.0e9f;
    for (int step = 1; step <= 250; ++step) {
        level_->Step(1);
        if (onGroundAt < 0 && doll->IsOnGround() != 0) onGroundAt = step * 20;
        deepest = std::min(deepest, ragdollfall::LowestShapePoint(*doll));
    }
    EXPECT_GE(onGroundAt, 0);
    EXPECT_LE(onGroundAt, 2000) << "on the ground within 2 s";
    EXPECT_EQ(doll->IsAtRest(), 1) << "at rest within 5 s";
    EXPECT_GT(ragdollfall::LowestShapePoint(*doll), kTerraceTop * 0.01f - 0.02f)
        << "at rest, no shape more than 2 cm into the terrace";
    // On the way, under the extra gravity of the first two seconds, the soft contacts give a
    // little (the head dips about 6 cm as the figure topples onto it); limb bodies lying along
    // the limbs never sink the 30 cm that capsules lying across them did.
    EXPECT_GT(deepest, kTerraceTop * 0.01f - 0.08f) << "no shape sinks into the terrace during the fall";
    FVEC3 at;
    soldier_->GetPosition(at);
    EXPECT_LT(at.y, kOverTheTerrace.y) << "the instance follows body 0 down";
    level_->Manager().ReleaseRagDoll(index);
}

// Placed on the standing figure, each limb body lies along its limb (its third axis from the bone
// to the next one), and the knees and elbows hinge about a level axis across the figure, the
// knee's positive turn taking the calf back and the elbow's the forearm forward.
TEST_F(RagDollFigureTest, TheFigureLaysItsLimbBodiesAlongItsLimbs) {
    soldier_ = NewAnimInstance(nullptr, 0);
    soldier_->Create(0, figure_, nullptr, nullptr, kOverTheTerrace, FVEC3{}, "Soldier");
    auto* lookups = static_cast<CRagdollLookupList*>(soldier_->ragDollLookups);
    ASSERT_NE(lookups, nullptr);
    int index = -1;
    CRagDollDynObject* doll = level_->Manager().TakeFreeRagDoll(&index, soldier_);
    ASSERT_NE(doll, nullptr);
    doll->TakeOver(soldier_);
    auto at = [&](int row) {
        FVEC3 p;
        soldier_->worldMatrices[lookups->rowNodes[row]].GetTranslation(p);
        return p;
    };
    // The figure's forward (its object's +z) in the world.
    const FVEC3 forward = Vec3Normalize(FVEC3{soldier_->worldMatrix._31, soldier_->worldMatrix._32,
                                              soldier_->worldMatrix._33});
    // Bone table rows of each limb body's bone and the next bone; the hinge's bend direction
    // (1 forward, -1 back: the way the far end swings for a positive turn about the body's second
    // axis).
    const struct {
        int body, from, to;
        float bend;
    } limbs[] = {
        {CRagDollDynObject::BODY_L_THIGH, 1, 2, -1}, {CRagDollDynObject::BODY_L_CALF, 2, 3, 0},
        {CRagDollDynObject::BODY_R_THIGH, 4, 5, -1}, {CRagDollDynObject::BODY_R_CALF, 5, 6, 0},
        {CRagDollDynObject::BODY_L_UPPERARM, 10, 11, 1}, {CRagDollDynObject::BODY_L_FOREARM, 11, 12, 0},
        {CRagDollDynObject::BODY_R_UPPERARM, 13, 14, 1}, {CRagDollDynObject::BODY_R_FOREARM, 14, 15, 0},
    };
    for (const auto& limb : limbs) {
        float t[16];
        plat::PhysBodyGetTransform(doll->GetBody(limb.body), t);
        const FVEC3 along = Vec3Normalize(Vec3Sub(at(limb.to), at(limb.from)));
        EXPECT_NEAR(t[8] * along.x + t[9] * along.y + t[10] * along.z, 1.0f, 1e-3f) << "body " << limb.body;
        if (limb.bend == 0) continue;
        // The hinge axis (second axis) is level and across the figure; a positive turn about it
        // swings the limb's lower end (down the third axis) the way it bends.
        const FVEC3 axis{t[4], t[5], t[6]};
        EXPECT_NEAR(axis.y, 0.0f, 1e-3f) << "body " << limb.body;
        EXPECT_NEAR(Vec3Dot(axis, forward), 0.0f, 1e-3f) << "body " << limb.body;
        const FVEC3 swing = Vec3Cross(axis, FVEC3{t[8], t[9], t[10]});
        EXPECT_NEAR(Vec3Dot(swing, forward), limb.bend, 1e-3f) << "body " << limb.body;
    }
    FVEC3 point{};
    doll->Release(point);
    level_->Manager().ReleaseRagDoll(index);
}

// The figure's joints driven hard in the air (25 m up, so it does not land on the way): each
// hinge held at the stop the torque drives it to (to 2 degrees), each ball joint within its
// angle sets (the soft stops' allowances of RagDollFallSupport.h).
TEST_F(RagDollFigureTest, TheFiguresJointsHoldTheirLimitsUnderStrongTorques) {
    soldier_ = NewAnimInstance(nullptr, 0);
    soldier_->Create(0, figure_, nullptr, nullptr, FVEC3{-600.0f, 2500.0f, -300.0f}, FVEC3{}, "Soldier");
    ASSERT_NE(soldier_->ragDollLookups, nullptr);
    plat::PhysWorld* world = level_->Manager().GetWorld();
    const auto step = [&] { plat::PhysWorldStep(world, 0.02f); };
    for (float sign : {1.0f, -1.0f}) {
        int index = -1;
        CRagDollDynObject* doll = level_->Manager().TakeFreeRagDoll(&index, nullptr);
        ASSERT_NE(doll, nullptr);
        doll->TakeOver(soldier_);
        float angles[4];
        ragdollfall::DriveHinges(*doll, 5.0f * sign, 100, step, angles);
        for (int j = 0; j < 4; ++j) {
            const ragdollfall::HingeLimit& h = ragdollfall::kHingeLimits[j];
            EXPECT_NEAR(angles[j], sign > 0 ? h.high : h.low, 2 * ragdollfall::kDegree)
                << "joint " << h.joint << " torque sign " << sign;
        }
        FVEC3 point{};
        doll->Release(point);
        level_->Manager().ReleaseRagDoll(index);
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            int index = -1;
            CRagDollDynObject* doll = level_->Manager().TakeFreeRagDoll(&index, nullptr);
            doll->TakeOver(soldier_);
            ragdollfall::BallReach reach;
            ragdollfall::DriveBalls(*doll, axis, 1.0f * sign, 100, step, reach);
            ragdollfall::ExpectBallsWithinLimits(reach, "torque about axis " + std::to_string(axis) +
                                                            (sign > 0 ? " +" : " -"));
            FVEC3 point{};
            doll->Release(point);
            level_->Manager().ReleaseRagDoll(index);
        }
    }
}

}  // namespace ragdollfiguretest
