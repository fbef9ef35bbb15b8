// The push between units in the running demo level (stepped through the game's own frame), around
// a guard seated on the flat field with another guard standing on his lap: the push keeps the
// player's soldier apart from the guard above him over the ground, and never drives him into the
// floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DemoObjectsSupport.h"
#include "ai/CollectiveManager.h"
#include "ai/SeatTable.h"
#include "objects/HLOGrunt.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"

namespace demoseparationtest {

class DemoSeparationTest : public demoobjects::DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p = CLocalPlayer{};
        DemoObjectsTest::TearDown();
    }
};

// Alone, the player is pushed by the separation from the guard; in one group with him, by the
// group's steering too.
class DemoSeparationCases : public DemoSeparationTest, public testing::WithParamInterface<bool> {};

TEST_P(DemoSeparationCases, ThePushOffAGuardOnASeatedGuardsLapKeepsThePlayerOnTheFloor) {
    const bool grouped = GetParam();
    CHLOGrunt* seated = AsGrunt(Find("SleepingGuard"));
    CHLOGrunt* guard = AsGrunt(Find("PatrolGuard"));
    CHLOGrunt* player = AsGrunt(Find("PlayerSoldier"));
    ASSERT_NE(seated, nullptr);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    StopTheSentry(guard);
    guard->PerceptionOff = 1;
    seated->PerceptionOff = 1;
    // The sitting guard on the field (flat, at y 0), entered in the seat table as the seat rows
    // leave the units they seat: a seated unit pushes nobody.
    constexpr FVEC3 kSeat{3000.0f, 0.0f, 2000.0f};
    Place(seated, kSeat, 0.0f);
    ASSERT_EQ(seatAdd(g_pSeatTable, 0), 1);
    g_pSeatTable->occupants[seatFindByKey(g_pSeatTable, 0)] = seated;
    // The patrol guard put on his lap stands there (a placed soldier stands where he is put), 60
    // above the floor.
    Place(guard, FVEC3{kSeat.x, 60.0f, kSeat.z}, 0.0f);
    Frames(40);
    const float lap = At(guard).y;
    ASSERT_GT(lap, 20.0f) << "standing above the floor";
    // The player walks east by his stick, passing the guard on the lap 40 to his side. The push
    // away from a unit above has a downward part: kept, it pressed him more than 1 into the floor.
    Place(player, FVEC3{kSeat.x - 250.0f, 0.0f, kSeat.z + 40.0f}, 90.0f);
    g_localPlayers[0].controlledUnit = player;
    g_localPlayers[0].active = 0;
    g_interfaceMode = IM_PLAY;
    g_localPlayers[0].forward = -(1.0f);
    if (grouped) {
        // His own sight would drop him from a group his target is not in view for.
        player->PerceptionOff = 1;
        ASSERT_NE(g_pCollectiveManager, nullptr);
        CCollectiveGroup& group = g_pCollectiveManager->GetGroup(kCollectiveGroups - 1);
        ASSERT_EQ(group.memberCount, 0u);
        group.target = seated;
        group.members[0] = player;
        group.members[1] = guard;
        group.memberCount = 2;
    }
    float lowest = 1e9f;
    float nearest = 1e9f;
    // Frames of the recordings' fixed step.
    for (int i = 0; i < 400 && At(player).x < kSeat.x + 250.0f; ++i) {
        demolevelfiles::RunSteppedFrames(1, 33);
        const FVEC3 p = At(player);
        const FVEC3 g = At(guard);
        lowest = std::min(lowest, p.y);
        nearest = std::min(nearest, std::hypot(p.x - g.x, p.z - g.z));
    }
    EXPECT_GT(At(player).x, kSeat.x + 100.0f) << "walked past the seat";
    EXPECT_LT(nearest, 150.0f) << "came within the push's reach";
    EXPECT_GT(At(player).z, kSeat.z + 60.0f) << "pushed aside over the ground";
    EXPECT_GT(lowest, -0.1f) << "pressed into the flat field by the guard above him";
    EXPECT_GT(At(guard).y, lap - 1.0f) << "the guard keeps his place on the lap";
    if (grouped) {
        CCollectiveGroup* group = nullptr;
        EXPECT_LT(g_pCollectiveManager->FindMember(player, &group), kCollectiveMembers) << "still in the group";
    }
}

INSTANTIATE_TEST_SUITE_P(AloneAndGrouped, DemoSeparationCases, testing::Bool());

}  // namespace demoseparationtest
