// Carrying in the running demo level (stepped through the game's own frame): a soldier crawling
// under the pipe of the yard's crawl passage who takes up a load keeps crawling, since there is no
// room to stand; crawling in the open, he gets up and walks with it.
#include <gtest/gtest.h>

#include "DemoObjectsSupport.h"
#include "objects/HLOGrunt.h"

namespace democarryingtest {

using demoobjects::DemoObjectsTest;

class DemoCarryingTest : public DemoObjectsTest {
protected:
    // Prone at the place given, settled on the ground.
    static void LieDown(CHLOGrunt* s, const FVEC3& at) {
        s->SetPosition(&at, 1);
        s->MoveMode = MOVE_CRAWL;
        s->SetMovementState(79);
        Frames(5);
    }
};

TEST_F(DemoCarryingTest, ALoadTakenUpUnderTheCrawlPipeKeepsTheSoldierCrawling) {
    CHLOGrunt* const guard = AsGrunt(Find("PatrolGuard"));
    CHLO* const crate = Find("YardCrate1");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(crate, nullptr);
    Frames(2);
    // Under the pipe (its underside 65 up) in the gap between the low walls.
    LieDown(guard, FVEC3{-560.0f, 10.0f, 840.0f});
    FVEC3 at;
    guard->GetPosition(&at);
    ASSERT_NEAR(at.x, -560.0f, 5.0f);
    ASSERT_NEAR(at.z, 840.0f, 5.0f);
    guard->StartCarrying(crate);
    EXPECT_EQ(guard->MoveMode, MOVE_CRAWL) << "no room to stand under the pipe";
    Frames(10);
    EXPECT_EQ(guard->MoveMode, MOVE_CRAWL);
    EXPECT_EQ(crate->Carrier, guard);
    guard->StopCarrying(crate);
    // In the open yard south of the passage he stands up to carry.
    LieDown(guard, FVEC3{-560.0f, 10.0f, 600.0f});
    guard->StartCarrying(crate);
    EXPECT_EQ(guard->MoveMode, MOVE_WALK);
    guard->StopCarrying(crate);
}

}  // namespace democarryingtest
