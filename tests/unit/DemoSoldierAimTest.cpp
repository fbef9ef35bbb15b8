// A soldier's aim and sight in the running game (the demo level started and stepped through the
// game's own frame): a guard ordered to engage the player, weapon raised, turns his torso until the
// line of his rifle's barrel, not of his eye, passes through the aim point; a guard's scan of his
// target's joints answers from his sight cache while neither moves, as a fresh ray would.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Angles.h"
#include "DemoObjectsSupport.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOWeapon.h"
#include "player/LocalPlayer.h"
#include "player/script/ScriptRows.h"

namespace demosoldieraimtest {

using demoobjects::DemoObjectsTest;

class DemoSoldierAimTest : public DemoObjectsTest {
protected:
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
    // The patrol guard held at his post and the player put before him, `distance` away and
    // `turn` degrees right of his facing; the way to the player is returned.
    void GuardFacingPlayer(float turn, float distance, FVEC3* way) {
        guard_ = Soldier("PatrolGuard");
        player_ = Soldier("PlayerSoldier");
        ASSERT_NE(guard_, nullptr);
        ASSERT_NE(player_, nullptr);
        StopTheSentry(guard_);
        FVEC3 at, rotation;
        guard_->GetPosition(&at);
        guard_->GetRotation(&rotation);
        AnglesToDirection(FVEC3{0.0f, rotation.y + turn, 0.0f}, *way);
        const FVEC3 there = Vec3Add(at, Vec3Scale(*way, distance));
        player_->SetPosition(&there, 1);
    }
    CHLOGrunt* guard_ = nullptr;
    CHLOGrunt* player_ = nullptr;
};

// How far a point lies from the line leaving `from` at the angles.
float Miss(const FVEC3& from, const FVEC3& angles, const FVEC3& point)
{
    FVEC3 ahead;
    AnglesToDirection(angles, ahead);
    const FVEC3 to = Vec3Sub(point, from);
    return Vec3Length(Vec3Sub(to, Vec3Scale(ahead, Vec3Dot(to, ahead))));
}

TEST_F(DemoSoldierAimTest, AnEngagedGuardLaysHisRiflesBarrelOnTheAimPoint) {
    FVEC3 way;
    ASSERT_NO_FATAL_FAILURE(GuardFacingPlayer(25.0f, 900.0f, &way));
    CHLOGrunt* guard = guard_;
    CHLOGrunt* player = player_;
    ASSERT_EQ(guard->HasWeapon(), 1);
    // The level's engage order; the attack's wish to aim keeps the rifle up.
    script::UnitEngage(guard->ID, player->ID);
    float closest = 1.0e9f, spineMiss = 0.0f;
    for (int i = 0; i < 100; ++i) {
        guard->AimRequest = 1;
        Frames(1);
        if (i < 50) continue;
        ASSERT_GE(guard->UpperBodyState, 1) << "the rifle is raised";
        ASSERT_LE(guard->UpperBodyState, 6);
        FVEC3 muzzle, turn, spine;
        CHLOWeapon::GetFirePosition(AsWeapon(guard->CurrentItem), guard, &muzzle);
        guard->GetRotation(&turn);
        const FVEC3 barrel{turn.x + guard->TorsoRotation.x, turn.y + guard->TorsoRotation.y, 0.0f};
        closest = std::fmin(closest, Miss(muzzle, barrel, guard->AimPoint));
        // Where the barrel would point with the spine itself turned on to the aim point.
        ASSERT_TRUE(guard->GetJointPosition(17, &spine));
        FVEC3 straight;
        AnglesBetweenPoints(guard->AimPoint, spine, straight);
        spineMiss = Miss(muzzle, straight, guard->AimPoint);
    }
    EXPECT_LT(closest, 2.0f) << "the barrel's line passes through the aim point";
    EXPECT_GT(spineMiss, 5.0f) << "turning the spine on to the point would miss it by the barrel's offset";
}

TEST_F(DemoSoldierAimTest, TheJointScanAnswersFromTheSightCacheWhileNeitherSoldierMoves) {
    FVEC3 way;
    ASSERT_NO_FATAL_FAILURE(GuardFacingPlayer(0.0f, 600.0f, &way));
    CHLOGrunt* guard = guard_;
    CHLOGrunt* player = player_;
    ASSERT_NE(guard->GruntFlags & GRUNTF_JOINTSCAN, 0u);
    FVEC3 there;
    player->GetPosition(&there);
    guard->PerceptionOff = 1;  // only the target given here
    guard->AddSeenTarget(player, 1);
    guard->SetPrimaryTarget(player);
    Frames(25);  // a first round of the 21 joints fills the cache
    perception::g_perceptionStats = perception::PerceptionStats{};
    Frames(21);
    EXPECT_GE(perception::g_perceptionStats.sightCacheHits, 15u) << "the second round casts few rays";
    // The cached answers are the rays' own.
    for (int32_t joint = 1; joint <= 21; ++joint)
        EXPECT_EQ((*guard->VisibleJoints >> joint) & 1u, static_cast<uint32_t>(guard->CanSee(player, joint, 1, 1, 0, 0, 0)))
            << "joint " << joint;
    // The target steps aside: his joints are looked at afresh.
    const FVEC3 aside = Vec3Add(there, FVEC3{way.z * 100.0f, 0.0f, -way.x * 100.0f});
    player->SetPosition(&aside, 1);
    perception::g_perceptionStats = perception::PerceptionStats{};
    Frames(21);
    EXPECT_GE(perception::g_perceptionStats.sightCacheMisses, 15u);
}

}  // namespace demosoldieraimtest
