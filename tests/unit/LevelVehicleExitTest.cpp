// A built level on its least world in the game's frame: the player drives the level's half-track
// and gets out again; on his feet he stands in the world's zone, and the camera that follows him
// draws the world and him in it.
#include <gtest/gtest.h>

#include <cmath>

#include "LevelWorldSupport.h"
#include "media/camera/CameraManager.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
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

// The level's world gives its vehicles no view of their own, so the driver's camera takes the
// half-track's statistics row: it stands behind the whole vehicle and above its roof, and the
// vehicle is drawn. (The old-file default, 400 behind the centre of a 550-long body and 100 over
// its roof, looked at little more than the roof.)
TEST_F(LevelVehicleExitTest, TheDriversCameraStandsBehindTheWholeHalfTrackAndDrawsIt) {
    StartLevel("Level05");
    if (HasFatalFailure()) return;
    RunFrames(120);
    CHLOGrunt* player = AsGrunt(g_pHLOManager->GetHLO(kPlayer));
    auto* halfTrack = dynamic_cast<CHLOVehicle*>(g_pHLOManager->GetHLO(kHalfTrack));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(halfTrack, nullptr);
    ASSERT_NE(halfTrack->GetBaseStat(), nullptr);
    ASSERT_NE(halfTrack->Instance, nullptr);
    ASSERT_NE(halfTrack->Instance->object, nullptr);
    const BaseVehicleStat& base = *halfTrack->GetBaseStat();
    EXPECT_EQ(halfTrack->CameraOffset.z, base.cameraOffset[2]);
    EXPECT_EQ(halfTrack->CameraTarget.y, base.cameraTarget[1]);

    ASSERT_EQ(player->EnterVehicle(0, halfTrack, kCrewRoleDriver), 1);
    RunFrames(20);
    ASSERT_EQ(player->Vehicle, halfTrack);
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    ASSERT_NE(camera, nullptr);
    const FVEC3 eye = g_pCameraManager->GetCameraPosition(camera->camera);
    FVEC3 at;
    halfTrack->GetPosition(&at);
    const BoundRecord& bounds = halfTrack->Instance->object->GetBounds();
    const float length = bounds.maximum.z - bounds.minimum.z;
    const float behind = std::hypot(eye.x - at.x, eye.z - at.z);
    EXPECT_GT(behind, length) << "the camera stands " << behind << " from the centre of a body " << length << " long";
    EXPECT_GT(eye.y, at.y + bounds.maximum.y) << "and above its roof";
    EXPECT_EQ(halfTrack->Instance->FramesSinceRendered(), 1) << "the driven half-track is drawn";
}

}  // namespace levelvehicleexittest
