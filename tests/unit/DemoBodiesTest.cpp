// Dead soldiers in the running demo level (stepped through the game's own frame): a body no
// viewport draws is taken out of the level 5000 ms after the death, a body the level keeps stays
// (its rag doll handing its pose back 12000 ms after the death), and a body in view stays however
// long it lies there.
#include <gtest/gtest.h>

#include <cmath>

#include "DemoObjectsSupport.h"
#include "objects/HLOGrunt.h"
#include "Core/Clock.h"
#include "world/EnvInstance.h"

namespace demobodiestest {

using demoobjects::DemoObjectsTest;

class DemoBodiesTest : public DemoObjectsTest {
protected:
    // Killed outright, as a lethal hit does.
    static void Kill(CHLOGrunt* soldier) {
        soldier->TakeDamage(soldier->Life + 1000.0f, nullptr, 0);
        ASSERT_LE(soldier->Life, 0.0f);
    }
    // Carried into room A, three rooms south of the yard, which the yard's camera does not see.
    static void Away(CHLOGrunt* soldier, float x) {
        const FVEC3 far{x, 5.0f, -2500.0f};
        soldier->SetPosition(&far, 1);
    }
    static bool Active(const CHLO* hlo) { return (hlo->Flags & HLOF_ACTIVE) != 0; }
};

TEST_F(DemoBodiesTest, ABodyOutOfViewGoesFiveSecondsAfterTheDeathUnlessTheLevelKeepsIt) {
    CHLOGrunt* const patrol = AsGrunt(Find("PatrolGuard"));
    CHLOGrunt* const sleeper = AsGrunt(Find("SleepingGuard"));
    ASSERT_NE(patrol, nullptr);
    ASSERT_NE(sleeper, nullptr);
    Frames(2);
    sleeper->KeepBody = 1;
    // Taken away first: a body lying where it fell follows its rag doll.
    Away(patrol, 150.0f);
    Away(sleeper, -150.0f);
    Frames(2);
    Kill(patrol);
    Kill(sleeper);
    Frames(10);
    FVEC3 at;
    patrol->GetPosition(&at);
    ASSERT_LT(at.z, -2200.0f) << "the body lies where it was taken";
    ASSERT_GE(patrol->FramesSinceDrawn(), 3) << "out of every view";
    Frames(200);  // 4.2 s after the death
    EXPECT_TRUE(Active(patrol)) << "not before 5000 ms";
    Frames(60);  // 5.4 s
    EXPECT_FALSE(Active(patrol)) << "taken out of the level";
    Frames(200);
    EXPECT_TRUE(Active(sleeper)) << "the level keeps this body";
}

// A kept body shot dead out of view lies as its rag doll until 12000 ms after the death (8000 ms
// would do on screen), then takes the settled rag doll's pose.
TEST_F(DemoBodiesTest, ARagDollOutOfViewHandsItsPoseBackTwelveSecondsAfterTheDeath) {
    CHLOGrunt* const sleeper = AsGrunt(Find("SleepingGuard"));
    ASSERT_NE(sleeper, nullptr);
    Frames(2);
    sleeper->KeepBody = 1;
    Away(sleeper, 0.0f);
    Frames(2);
    const FVEC3 east{1.0f, 0.0f, 0.0f};
    sleeper->Hit(&east, sleeper->Life + 1000.0f, nullptr);
    ASSERT_LE(sleeper->Life, 0.0f);
    if (sleeper->HeldProp == nullptr) GTEST_SKIP() << "the demo figure has no rag-dolls";
    const uint32_t death = sleeper->DeathTime;
    uint32_t handedBack = 0;
    FVEC3 settled{};  // where the rag doll holds the body in its last frame
    for (int i = 0; i < 900 && handedBack == 0; ++i) {
        if (sleeper->HeldProp != nullptr) sleeper->GetPosition(&settled);
        Frames(1);
        if (sleeper->HeldProp == nullptr) handedBack = GameMilliseconds();
    }
    // The pose is handed back on the floor where the body lies; the position the rag doll gave
    // it just before was on that floor too (it lay the standing pelvis height, 77 units, under
    // it).
    FVEC3 after;
    sleeper->GetPosition(&after);
    EXPECT_NEAR(after.y, 0.0f, 10.0f) << "room A's floor";
    EXPECT_NEAR(settled.y, after.y, 1.0f);
    EXPECT_LT(std::hypot(after.x - settled.x, after.z - settled.z), 5.0f) << "no jump at the hand-back";
    ASSERT_NE(handedBack, 0u) << "settled within 18 s";
    EXPECT_GT(handedBack - death, 12000u) << "not at the on-screen 8000 ms";
    EXPECT_LT(handedBack - death, 12000u + 200u) << "as soon as 12000 ms have passed (the doll had settled)";
    EXPECT_NE(sleeper->GruntFlags2 & GRUNTF2_POSETAKEN, 0u);
    EXPECT_TRUE(Active(sleeper)) << "kept";
}

TEST_F(DemoBodiesTest, ABodyInViewStays) {
    CHLOGrunt* const player = AsGrunt(Find("PlayerSoldier"));
    CHLOGrunt* const patrol = AsGrunt(Find("PatrolGuard"));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(patrol, nullptr);
    StopTheSentry(patrol);
    Frames(2);
    // Laid down just beside the player's soldier, under the camera that follows him.
    FVEC3 at;
    player->GetPosition(&at);
    at.x += 80.0f;
    patrol->SetPosition(&at, 1);
    Kill(patrol);
    Frames(350);  // 7 s
    EXPECT_LT(patrol->FramesSinceDrawn(), 3) << "drawn";
    EXPECT_TRUE(Active(patrol)) << "a body in view is not taken away";
}

}  // namespace demobodiestest
