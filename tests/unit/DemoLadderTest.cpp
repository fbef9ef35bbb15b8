// The ledge's ladder in the running demo level (started and stepped through the game's own frame):
// the level registers it from its model's connectors, and the player's own keys take him up it and
// down again: ACTION at the foot mounts it, FORWARD climbs it and he steps off onto the ledge at
// its head; ACTION there mounts it from the top, where he hangs above its foot, and BACKWARD takes
// him down until he steps off at the foot.
#include <gtest/gtest.h>

#include <cmath>

#include "DemoObjectsSupport.h"
#include "PlayerInputTestSupport.h"
#include "objects/HLOGrunt.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"
#include "world/LadderList.h"

namespace demoladdertest {

using demoobjects::DemoObjectsTest;

class DemoLadderTest : public DemoObjectsTest {
protected:
    static void Press(int32_t control, int key) {
        HoldControlKey(control, key, true);
        Frames(1);
        HoldControlKey(control, key, false);
    }
    // Holds the key until the soldier stands (state 3) off the ladder, at most `frames` frames.
    static void HoldUntilOff(CHLOGrunt* soldier, int32_t control, int key, int frames) {
        HoldControlKey(control, key, true);
        for (int i = 0; i < frames && !(soldier->LadderIndex < 0 && soldier->MovementState == 3); ++i) Frames(1);
        HoldControlKey(control, key, false);
    }
};

TEST_F(DemoLadderTest, ThePlayersKeysTakeHimUpTheLedgesLadderAndDownAgain) {
    constexpr int kKeyForward = 0x11, kKeyBackward = 0x1F, kKeyAction = 0x12;
    g_interfaceMode = IM_PLAY;
    RunTheLevelsFirstFrame();
    CHLOGrunt* player = AsGrunt(g_localPlayers[0].controlledUnit);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(g_pLadderList, nullptr);
    ASSERT_EQ(g_pLadderList->GetCount(), 1) << "the ledge's ladder is the level's one ladder";
    const Ladder& ladder = g_pLadderList->Get(0);
    // Against the ledge's north face (z 75), climbed facing south; its head 161.5 below the top.
    EXPECT_NEAR(ladder.foot.x, -800.0f, 0.1f);
    EXPECT_NEAR(ladder.foot.y, 5.0f, 0.1f);
    EXPECT_NEAR(ladder.foot.z, 118.0f, 0.1f);
    EXPECT_NEAR(ladder.head.y, 305.0f - kLadderHeadRaise, 0.1f);
    EXPECT_NEAR(ladder.heading, 180.0f, 0.1f);

    // Before the foot, facing the ladder: the foot is offered and ACTION mounts it.
    const FVEC3 before{-800.0f, 5.0f, 190.0f};
    const FVEC3 south{0.0f, 180.0f, 0.0f};
    player->PlaceAt(&before, &south);
    Frames(20);
    ASSERT_EQ(g_localPlayers[0].contextActionKind, 6) << "the ladder's foot is in reach";
    Press(CONTROL_ACTION, kKeyAction);
    EXPECT_EQ(player->LadderIndex, 0);

    // FORWARD climbs up; at the head he steps off onto the ledge's top, 98.4 on along his facing.
    bool climbedUp = false;
    HoldControlKey(CONTROL_FORWARD, kKeyForward, true);
    for (int i = 0; i < 400 && !(player->LadderIndex < 0 && player->MovementState == 3); ++i) {
        Frames(1);
        climbedUp = climbedUp || player->MovementState == 58;
    }
    HoldControlKey(CONTROL_FORWARD, kKeyForward, false);
    EXPECT_TRUE(climbedUp) << "FORWARD climbs the ladder up";
    EXPECT_EQ(player->LadderIndex, -1);
    EXPECT_NEAR(At(player).y, 305.0f, 1.0f) << "on the ledge's top";
    EXPECT_NEAR(At(player).z, 118.0f - 98.4f, 1.0f);

    // On the ledge the head is offered; mounted from the top he hangs above the foot.
    Frames(20);
    ASSERT_EQ(g_localPlayers[0].contextActionKind, 6) << "the ladder's head is in reach";
    Press(CONTROL_ACTION, kKeyAction);
    ASSERT_EQ(player->LadderIndex, 0);
    EXPECT_NEAR(At(player).x, ladder.foot.x, 0.1f);
    EXPECT_NEAR(At(player).y, ladder.head.y, 0.1f);
    EXPECT_NEAR(At(player).z, ladder.foot.z, 0.1f) << "above the foot, not in the ledge's face";

    // BACKWARD climbs down; at the foot he steps off and stands.
    HoldUntilOff(player, CONTROL_BACKWARD, kKeyBackward, 400);
    EXPECT_EQ(player->LadderIndex, -1);
    EXPECT_EQ(player->MovementState, 3);
    EXPECT_NEAR(At(player).y, 5.0f, 1.0f) << "back at the foot";
    EXPECT_NEAR(At(player).z, 118.0f, 1.0f);
}

}  // namespace demoladdertest
