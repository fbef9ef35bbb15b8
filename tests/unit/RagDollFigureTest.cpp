// The rag-doll on the built demo figure (bin/data/Models/Figure.evo, loaded by the demo level's
// environment as the game loads its models) falling onto the demo yard: skipped when the data is
// not built.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "DemoYardSupport.h"
#include "RagDollFallSupport.h"

#include "Core/MemTrack.h"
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
// on the ground within 2 s, at rest within 5 s, with no shape more than 2 cm into the floor.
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
    for (int step = 1; step <= 250; ++step) {
        level_->Step(1);
        if (onGroundAt < 0 && doll->IsOnGround() != 0) onGroundAt = step * 20;
    }
    EXPECT_GE(onGroundAt, 0);
    EXPECT_LE(onGroundAt, 2000) << "on the ground within 2 s";
    EXPECT_EQ(doll->IsAtRest(), 1) << "at rest within 5 s";
    EXPECT_GT(ragdollfall::LowestShapePoint(*doll), kTerraceTop * 0.01f - 0.02f)
        << "at rest, no shape more than 2 cm into the terrace";
    FVEC3 at;
    soldier_->GetPosition(at);
    EXPECT_LT(at.y, kOverTheTerrace.y) << "the instance follows body 0 down";
    level_->Manager().ReleaseRagDoll(index);
}

}  // namespace ragdollfiguretest
