// Rag-dolls in a real world of two walled rooms: the tunnelling guard's sweeps against a wall,
// the instance following body 0 into the next zone, and the ground rays of hand-back and release.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "QueryTestSupport.h"
#include "RagDollSoldier.h"

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/JointTable.h"

namespace ragdollworldtest {

class RagDollWorldTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        Finish();
        savedClock_ = g_pGameClock;
        clock_ = std::make_unique<CClock>(&time_);
        g_pGameClock = clock_.get();
        MEM_OWNER("RagDollWorldTest", "SetUp");
        manager_ = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager_.get();
        SetRagDollLookupsEnabled(1);
    }
    void TearDown() override {
        for (CAnimInstance*& instance : soldiers_) DeleteAnimInstance(&instance);
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        CRagDollDynObject::FreeLookupMemory();
        g_pDynamicsManager = nullptr;
        manager_.reset();
        g_pGameClock = savedClock_;
        QueryWorldTest::TearDown();
    }
    // A soldier standing in room A at the place (its feet about 8 units above it), taken over.
    CRagDollDynObject* TakeOver(const FVEC3& at) {
        CAnimInstance* soldier = NewAnimInstance(nullptr, 0);
        soldier->Create(0, skeleton_.Root(), nullptr, nullptr, at, FVEC3{}, "Soldier");
        soldiers_.push_back(soldier);
        rooms_.roomA->AddChild(soldier);
        int index = -1;
        CRagDollDynObject* doll = manager_->TakeFreeRagDoll(&index, soldier);
        doll->TakeOver(soldier);
        doll->SetCollisionMask(113);
        return doll;
    }
    static void PutBody(CRagDollDynObject* doll, int body, const FVEC3& worldUnits, const FVEC3& metresPerSecond) {
        plat::PhysBodySetPosition(doll->GetBody(body), KitVec(Vec3Scale(worldUnits, 0.01f)));
        plat::PhysBodySetLinearVelocity(doll->GetBody(body), KitVec(metresPerSecond));
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    std::unique_ptr<CDynamicsManager> manager_;
    owdyn_soldier::SkeletonObject skeleton_{owdyn_soldier::SoldierNodes()};
    std::vector<CAnimInstance*> soldiers_;
};

// Room A's north wall stands at z = 500; the head (radius 10 units) moves towards it.
TEST_F(RagDollWorldTest, TheTunnellingGuardShortensTheStepOfAHeadAboutToReachAWall) {
    CRagDollDynObject* doll = TakeOver(FVEC3{-500, 0, 300});
    constexpr float kDt = 0.05f;  // 3 m/s moves the head 15 units
    const struct {
        const char* what;
        float gap;         // units between the head's surface and the wall
        float speed;       // m/s towards the wall
        bool limitedBefore;
        float share;       // of the step returned
        bool limitedAfter;
    } cases[] = {
        {"reaches the wall after 20 % of the step", 3.0f, 3.0f, false, 0.2f, true},
        {"the next step keeps only a share above a quarter", 3.0f, 3.0f, true, 1.0f, false},
        {"a half after a shortened step applies", 7.5f, 3.0f, true, 0.5f, true},
        {"never below a tenth", 0.3f, 3.0f, false, 0.1f, true},
        {"0.9 or more sets no limit", 13.8f, 3.0f, false, 1.0f, false},
        {"too slow to be swept (speed squared under 8)", 3.0f, 2.8f, false, 1.0f, false},
    };
    env_->SetCollisionMask(0x4);
    for (const auto& c : cases) {
        const uint32_t flags = doll->GetFlags() & ~CRagDollDynObject::kFlagStepLimited;
        doll->SetFlags(flags | (c.limitedBefore ? CRagDollDynObject::kFlagStepLimited : 0u));
        for (int b = 0; b < kRagDollBodyCount; ++b) plat::PhysBodySetLinearVelocity(doll->GetBody(b), plat::PhysVec3{});
        PutBody(doll, CRagDollDynObject::BODY_HEAD, FVEC3{-500, 150, 500 - 10 - c.gap}, FVEC3{0, 0, c.speed});
        EXPECT_NEAR(doll->LimitTimeStep(kDt), kDt * c.share, kDt * 0.02f) << c.what;
        EXPECT_EQ((doll->GetFlags() & CRagDollDynObject::kFlagStepLimited) != 0, c.limitedAfter) << c.what;
        EXPECT_EQ(env_->GetCollisionMask(), 0x4u) << c.what << ": the mask is given back";
        EXPECT_EQ(doll->GetDrivenInstance()->flags & INSTF_NOCOLLIDE, 0u) << c.what << ": collidable again";
    }
    // A calf swept as well: only a share below the best so far counts.
    PutBody(doll, CRagDollDynObject::BODY_HEAD, FVEC3{-500, 150, 500 - 10 - 7.5f}, FVEC3{0, 0, 3});
    PutBody(doll, CRagDollDynObject::BODY_L_CALF, FVEC3{-520, 40, 500 - 7 - 3.0f}, FVEC3{0, 0, 3});
    doll->SetFlags(doll->GetFlags() & ~CRagDollDynObject::kFlagStepLimited);
    EXPECT_NEAR(doll->LimitTimeStep(kDt), kDt * 0.2f, kDt * 0.02f) << "the calf's shorter share";

    FVEC3 point{-500, 0, 300};
    doll->Release(point);
    EXPECT_EQ(doll->LimitTimeStep(kDt), kDt) << "an idle rag-doll is never limited";
    EXPECT_EQ(doll->GetFlags() & CRagDollDynObject::kFlagStepLimited, 0u);
}

// Relinked each step: the zone it is in becomes its root, and the zone beyond a doorway it
// straddles (its bounding sphere: 60 units about its middle) every owner record's second instance.
TEST_F(RagDollWorldTest, TheInstanceFollowsBodyZeroIntoTheNextZone) {
    skeleton_.Root()->objectBounds.sphere.centre = FVEC3{0, 100, 0};
    skeleton_.Root()->objectBounds.sphere.radius = 60.0f;
    CRagDollDynObject* doll = TakeOver(FVEC3{-300, 0, 0});
    CAnimInstance* soldier = doll->GetDrivenInstance();
    const struct {
        float x;  // the instance's place along the rooms
        CEnvInstance* root;
        CEnvInstance* second;
    } steps[] = {{-300, rooms_.roomA, nullptr}, {10, rooms_.roomB, rooms_.roomA}, {300, rooms_.roomB, nullptr}};
    float x = -300.0f;
    for (const auto& step : steps) {
        // Every body moved on by the same distance.
        for (int b = 0; b < kRagDollBodyCount; ++b) {
            const plat::PhysVec3 p = plat::PhysBodyGetPosition(doll->GetBody(b));
            plat::PhysBodySetPosition(doll->GetBody(b), plat::PhysVec3{p.x + (step.x - x) * 0.01f, p.y, p.z});
        }
        x = step.x;
        // The relink looks for a doorway from where the instance stood before this step's move, so
        // the zone beyond shows a step later.
        doll->WriteBackPose();
        doll->WriteBackPose();
        FVEC3 at;
        soldier->GetPosition(at);
        EXPECT_NEAR(at.x, step.x, 0.01f) << "the instance keeps its offset from body 0";
        EXPECT_EQ(soldier->GetRoot(), step.root) << step.x;
        for (int b = 0; b < kRagDollBodyCount; ++b) EXPECT_EQ(doll->GetOwner(b).secondInstance, step.second) << step.x;
    }
}

// The crate in room A spans x -800..-720, y 0..80, z -330..-250; the floor's top is at 0.
TEST_F(RagDollWorldTest, HandBackAndReleaseFindTheGroundWithTheirRays) {
    // Hand-back looks 85 units down from body 0: the root key stands as high above the ground
    // found there as body 0 does; with nothing within reach the ground is body 0's own height.
    const struct {
        const char* what;
        FVEC3 at;        // the soldier's place; body 0 stands 100 units above it
        float ground;
        float rootY;     // the root key's height
    } handBacks[] = {
        {"over the crate's top", {-760, -10, -290}, 80.0f, 10.0f},
        {"over open floor", {-500, -70, 0}, 0.0f, 30.0f},
        {"nothing within reach", {-500, 0, 0}, 100.0f, 0.0f},
    };
    for (const auto& c : handBacks) {
        CRagDollDynObject* doll = TakeOver(c.at);
        FVEC3 ground{c.at.x, 0.0f, c.at.z};
        doll->HandBack(ground, 1, 0);
        EXPECT_NEAR(ground.y, c.ground, 0.05f) << c.what;
        EXPECT_NEAR(doll->GetDrivenInstance()->GetPreviousPose(owdyn_soldier::kNodeRoot).position.y, c.rootY, 0.05f)
            << c.what;
        manager_->ReleaseRagDoll(0);
    }
    // Release looks 85 units down from body 0: the floor when it is that near, else the lower end.
    const struct {
        const char* what;
        FVEC3 at;
        float ground;
    } releases[] = {
        {"the floor within reach", {-500, -30, 0}, 0.0f},
        {"nothing within reach", {-500, 0, 0}, 15.0f},
    };
    for (const auto& c : releases) {
        CRagDollDynObject* doll = TakeOver(c.at);
        FVEC3 point{c.at.x, 1000.0f, c.at.z};
        doll->Release(point);
        EXPECT_NEAR(point.y, c.ground, 0.05f) << c.what;
        manager_->ReleaseRagDoll(0);
    }
}

}  // namespace ragdollworldtest
