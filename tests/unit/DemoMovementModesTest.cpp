// Movement modes in the running demo level (stepped through the game's own frame): under the pipe
// of the yard's crawl passage a crawling soldier may not be asked to walk, while one walking may be
// asked to run without any test; the AI's SetMovementMode lets a soldier of another side rise under
// the pipe and keeps one of the player's side down. A seated guard is asked to stand on alarm once
// it has a target.
#include <gtest/gtest.h>

#include "DemoObjectsSupport.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "objects/HLOGrunt.h"

namespace demomovementmodestest {

using demoobjects::DemoObjectsTest;

class DemoMovementModesTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        g_localSide = 255;
        DemoObjectsTest::TearDown();
    }
    // Prone at the place given, settled on the ground by the frame.
    static void LieDown(CHLOGrunt* s, const FVEC3& at) {
        s->SetPosition(&at, 1);
        s->MoveMode = MOVE_CRAWL;
        s->SetMovementState(79);
        Frames(5);
    }
};

TEST_F(DemoMovementModesTest, UnderTheCrawlPipeOnlyTheRisingChangesTestTheRoom) {
    CHLOGrunt* const guard = AsGrunt(Find("PatrolGuard"));
    CHLOGrunt* const player = AsGrunt(Find("PlayerSoldier"));
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    // The local player's side is the player soldier's (as the tools' player command sets it).
    g_localSide = player->Player;
    ASSERT_EQ(guard->IsPlayerSide(), 0);
    ASSERT_EQ(player->IsPlayerSide(), 1);
    const FVEC3 underPipe{-560.0f, 10.0f, 840.0f};
    const FVEC3 open{-560.0f, 10.0f, 600.0f};
    struct Case {
        const char* what;
        bool guardSoldier;
        FVEC3 at;
        bool set;  // SetMovementMode, else RequestMovementMode
        int32_t from, to;
        int answer;
    } cases[] = {
        {"asked to walk from crawling under the pipe", true, underPipe, false, MOVE_CRAWL, MOVE_WALK, 0},
        {"asked to walk from crawling in the open", true, open, false, MOVE_CRAWL, MOVE_WALK, 1},
        {"asked to run from walking under the pipe", true, underPipe, false, MOVE_WALK, MOVE_RUN, 1},
        {"the AI raises a guard under the pipe", true, underPipe, true, MOVE_CRAWL, MOVE_RUN, 1},
        {"the AI keeps a player-side soldier down", false, underPipe, true, MOVE_CRAWL, MOVE_RUN, 0},
        {"the AI raises a player-side soldier in the open", false, open, true, MOVE_CRAWL, MOVE_RUN, 1},
    };
    Frames(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHLOGrunt* s = c.guardSoldier ? guard : player;
        LieDown(s, c.at);
        FVEC3 at;
        s->GetPosition(&at);
        ASSERT_NEAR(at.x, c.at.x, 5.0f);
        ASSERT_NEAR(at.z, c.at.z, 5.0f);
        s->MoveMode = c.from;
        if (c.at.z == underPipe.z) {
            EXPECT_EQ(s->HasHeadRoom(), 0) << "no room to rise here";
        }
        const int answer = c.set ? s->SetMovementMode(c.to, 1) : s->RequestMovementMode(c.to, 1);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(s->MoveMode, answer == 1 ? c.to : c.from);
        s->MoveMode = MOVE_CRAWL;
    }
}

// The sleeping guard sits from the level start; entered in the seat table as the occupant of a
// seat (as the seat rows leave a unit they seat), it is not asked to stand while the alarm is on
// without a target; once it has one, the mode choice of its own frame asks the seat to stand it
// up. (The demo figure's movement rules have no stand-up from the sleeper's state, so the request
// stays pending here; the stand-up itself is shown on a test unit.)
TEST_F(DemoMovementModesTest, ASeatedGuardIsAskedToStandOnAlarmOnceItHasATarget) {
    CHLOGrunt* const sleeper = AsGrunt(Find("SleepingGuard"));
    CHLOGrunt* const player = AsGrunt(Find("PlayerSoldier"));
    ASSERT_NE(sleeper, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(g_pDetectionMonitor, nullptr);
    ASSERT_NE(g_pSeatTable, nullptr);
    Frames(2);
    ASSERT_EQ(sleeper->MoveMode, MOVE_SIT);
    ASSERT_EQ(seatAdd(g_pSeatTable, 0), 1);
    const int seat = seatFindByKey(g_pSeatTable, 0);
    ASSERT_GE(seat, 0);
    g_pSeatTable->occupants[seat] = sleeper;
    sleeper->PerceptionOff = 1;  // its target is the one given here
    g_pDetectionMonitor->alarmOn = 1;
    Frames(10);
    EXPECT_EQ(g_pSeatTable->pending[seat], 0) << "no target yet";
    sleeper->SetPrimaryTarget(player);
    Frames(10);
    EXPECT_EQ(g_pSeatTable->pending[seat], 1) << "asked to stand up";
}

}  // namespace demomovementmodestest
