// A built level on its least world in the game's frame: the player drives the level's half-track
// and gets out again; on his feet he stands in the world's zone, and the camera that follows him
// draws the world and him in it.
#include <gtest/gtest.h>

#include "LevelWorldSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/WorldRenderStats.h"

namespace levelvehicleexittest {

constexpr int32_t kPlayer = 60;
constexpr int32_t kHalfTrack = 41;

class LevelVehicleExitTest : public levelworld::LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        if (IsSkipped()) return;
        if (!CopyLevelFiles("Level05")) GTEST_SKIP() << "Level05's world or module is not built";
    }
};

TEST_F(LevelVehicleExitTest, ThePlayerOutOfTheHalfTrackStandsInTheWorldAndTheCameraDrawsIt) {
    StartLevel("Level05");
    if (HasFatalFailure()) return;
    RunFrames(120);  // past the briefing and the level's first-frame set-up
    CHLOGrunt* player = AsGrunt(g_pHLOManager->GetHLO(kPlayer));
    auto* halfTrack = dynamic_cast<CHLOVehicle*>(g_pHLOManager->GetHLO(kHalfTrack));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(halfTrack, nullptr);
    ASSERT_EQ(g_localPlayers[0].controlledUnit, player);
    EXPECT_GE(g_WorldRenderStats.zonesDrawn, 1u) << "on foot at the start";

    ASSERT_EQ(player->EnterVehicle(0, halfTrack, kCrewRoleDriver), 1);
    RunFrames(20);
    ASSERT_EQ(player->Vehicle, halfTrack);
    EXPECT_GE(g_WorldRenderStats.zonesDrawn, 1u) << "at the wheel";

    ASSERT_EQ(player->LeaveVehicle(), 1);
    RunFrames(20);
    ASSERT_EQ(player->Vehicle, nullptr);
    ASSERT_NE(player->Instance, nullptr);
    EXPECT_NE(player->Instance->GetRoot()->zone, nullptr) << "hung in the zone he got out into";
    EXPECT_GE(g_WorldRenderStats.zonesDrawn, 1u) << "the following camera draws the world";
    EXPECT_EQ(player->Instance->FramesSinceRendered(), 1) << "and him in it";
}

}  // namespace levelvehicleexittest
