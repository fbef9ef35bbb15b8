/*
 * Checks the gun's burst timing, its aim limit and the rounds it launches. Each test sets the
 * gun's countdown, shots and aim directly, updates it in small steps and reads launches from the
 * projectile manager's cursor. Where a round's flight and its trail matter, Frame advances the gun
 * first and then the pools; a bare gun update does not step them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ProjectileTestSupport.h"

#include "Core/RandomTables.h"
#include "world/AATracerManager.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

namespace aatracer_firing_test {

class AATracerFiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed makes the random drift, pauses and trail lengths repeat from run to run.
        SeedRandomTables(3);
        projectiles_ = std::make_unique<TestProjectilePool>();
        trails_ = std::make_unique<TestTrailPool>(projectiles_->clock);
        gun_.position = FVEC3{100, 50, -200};
        gun_.aimOffset = FVEC3{1000, 100000, 2000};
        gun_.aimDrift = FVEC3{};
    }
    void TearDown() override
    {
        // The trail pool was built on the projectile pool's clock, so it goes first.
        trails_.reset();
        projectiles_.reset();
    }
    uint32_t Launched() const { return projectiles_->manager->GetCursor(); }
    // One frame of the gun and of the world's pools.
    void Frame(float dt)
    {
        gun_.Update(dt);
        // The pools step in whole milliseconds: 0.016 seconds gives 16.
        projectiles_->Step(static_cast<uint32_t>(dt * 1000.0f));
    }

    std::unique_ptr<TestProjectilePool> projectiles_;
    std::unique_ptr<TestTrailPool> trails_;
    CAATracer gun_;
};

// 0.25 is exact in binary, so the first update leaves exactly zero, and zero alone must not fire.
TEST_F(AATracerFiringTest, ACountdownThatReachesExactlyZeroFiresOneFrameLater)
{
    gun_.countdown = 0.25f;
    gun_.shotsLeft = 4;
    gun_.Update(0.25f);
    EXPECT_EQ(gun_.countdown, 0.0f);
    EXPECT_EQ(Launched(), 0u);
    gun_.Update(0.25f);
    EXPECT_EQ(Launched(), 1u);
}

TEST_F(AATracerFiringTest, TwoShotsLeftGiveThreeRoundsThenAPause)
{
    gun_.countdown = 0.05f;
    gun_.shotsLeft = 2;
    std::vector<float> times;
    float now = 0.0f;
    const float dt = 0.01f;
    // 500 frames are 5 seconds: room for the first shot near 0.05, two gaps of 0.4 and the longest
    // pause of 4, about 4.9 with frame rounding.
    for (int frame = 0; frame < 500 && times.size() < 4; ++frame) {
        const uint32_t before = Launched();
        gun_.Update(dt);
        now += dt;
        if (Launched() != before) times.push_back(now);
    }
    ASSERT_EQ(times.size(), 4u);
    // Shots fall on frame ends, so a gap may be one 0.01 frame off; the extra 0.001 allows for
    // float rounding.
    EXPECT_NEAR(times[1] - times[0], 0.4f, 0.011f);
    EXPECT_NEAR(times[2] - times[1], 0.4f, 0.011f);
    EXPECT_GE(times[3] - times[2], 1.5f - 0.011f);
    EXPECT_LE(times[3] - times[2], 4.0f + 0.011f);
}

TEST_F(AATracerFiringTest, TheAimStopsAtItsLimitWithItsDriftZeroed)
{
    struct Case {
        float offset, drift;
    };
    // A 0.1 second step at drift 40000 would carry 49999 to about 53999, past the limit; the
    // second case checks the negative side.
    for (const Case& c : {Case{49999.0f, 40000.0f}, Case{-49999.0f, -40000.0f}}) {
        // Long enough that no shot is fired during the step.
        gun_.countdown = 10.0f;
        gun_.aimOffset = FVEC3{c.offset, 100000.0f, c.offset};
        gun_.aimDrift = FVEC3{c.drift, 0.0f, c.drift};
        const float dt = 0.1f;
        gun_.Update(dt);
        EXPECT_EQ(std::fabs(gun_.aimOffset.x), CAATracer::kAimLimit);
        EXPECT_EQ(std::fabs(gun_.aimOffset.z), CAATracer::kAimLimit);
        // Zeroed, then one random step of at most 20000 a second.
        EXPECT_LE(std::fabs(gun_.aimDrift.x), 20000.0f * dt);
        EXPECT_LE(std::fabs(gun_.aimDrift.z), 20000.0f * dt);
        EXPECT_EQ(gun_.aimOffset.y, 100000.0f);
    }
}

TEST_F(AATracerFiringTest, EachRoundIsATimedTracerThatFadesAfterTwoSeconds)
{
    // Aimed far off, so that the round cannot arrive within its life.
    gun_.aimOffset = FVEC3{40000, 100000, 30000};
    gun_.countdown = 0.0f;
    gun_.shotsLeft = 5;
    gun_.Update(0.001f);
    ASSERT_EQ(Launched(), 1u);
    const CProjectile& round = *projectiles_->At(0);
    EXPECT_EQ(round.kind, CProjectile::KIND_DIRECT);
    EXPECT_EQ(round.flags, CProjectile::FLAG_TIMED | CProjectile::FLAG_TRAIL);
    EXPECT_EQ(round.speed, CAATracer::kRoundSpeed);
    EXPECT_EQ(round.lifetime, 2000u);
    EXPECT_EQ(round.endTime, round.launchTime + 2000u);
    // The target is the gun's position plus its aim, read after the update because the aim may
    // have drifted in it.
    EXPECT_NEAR(round.target.x, 100.0f + gun_.aimOffset.x, 1.0f);
    EXPECT_NEAR(round.target.y, 50.0f + 100000.0f, 1.0f);
    ASSERT_NE(round.trail, nullptr);
    const CTrail& trail = *round.trail;
    EXPECT_EQ(trail.flags & 0xa0, 0xa0);
    EXPECT_EQ(trail.width, 25.0f);
    // A fifth of a projectile trail's random length of 16 to 63.
    EXPECT_GE(trail.length, 3);
    // Whole-number division: 16 / 5 is 3 and 63 / 5 is 12.
    EXPECT_LE(trail.length, 12);

    // It flies unhit until its life ends, then its trail fades and frees itself.
    gun_.countdown = 100.0f;
    // Kept now, because the round may no longer lead to its trail once it is free.
    CTrail* const trailOf = round.trail;
    // 125 frames of 16 ms are exactly the 2000 ms of life, and the round is still active at that
    // instant; three more frames take it past the end.
    for (int i = 0; i < 125; ++i) Frame(0.016f);
    EXPECT_TRUE(round.IsActive());
    for (int i = 0; i < 3; ++i) Frame(0.016f);
    EXPECT_TRUE(round.IsFree());
    EXPECT_EQ(trailOf->State(), CTrail::STATE_ENDING);
    for (int i = 0; i < 60; ++i) {
        Frame(0.016f);
        trails_->manager->Update();
    }
    EXPECT_TRUE(trailOf->IsFree());
}

TEST_F(AATracerFiringTest, AFullPoolSkipsTheRoundButNotTheBurst)
{
    // Blanks are fired until one is refused, which leaves no free slot for the gun's round.
    while (projectiles_->FireBlank() != nullptr) {
    }
    gun_.countdown = 0.0f;
    gun_.shotsLeft = 3;
    gun_.Update(0.01f);
    EXPECT_EQ(gun_.shotsLeft, 2);
    // The countdown is set afresh, not added to what was left: -0.01 + 0.4 would give 0.39.
    EXPECT_FLOAT_EQ(gun_.countdown, 0.4f);
}

}  // namespace aatracer_firing_test
