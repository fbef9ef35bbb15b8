// The local player's rows in the running demo level, called through the game's table as a level
// calls them between frames: control taken and given back, the head view entered on a unit and
// left, timed actions polled to their end, the view ray and the cameras by pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "PlayerInputTestSupport.h"
#include "media/camera/CameraManager.h"
#include "objects/HLOGrunt.h"
#include "platform/window/Window.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/LevelModule.h"
#include "shell/GameSystem.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"

namespace playerrowsdemotest {

class PlayerRowsDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    static void RunFrames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    void StartDemo() {
        StartDemoGame();
        game_ = GetGameFuncs();
    }
    GameFuncs* game_ = nullptr;
};

TEST_F(PlayerRowsDemoTest, ControlTheHeadViewOnAUnitAndTheDetachThatRestoresTheCamera) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(5);
    CLocalPlayer& player = g_localPlayers[0];
    ASSERT_NE(player.camera, nullptr);
    CHLOGrunt* const soldier = AsGrunt(player.controlledUnit);
    ASSERT_NE(soldier, nullptr);

    // Taking control: the row answers the suspended flag; the frame then leaves the soldier still.
    EXPECT_EQ(game_->PlayerSetControl(0), 1);
    EXPECT_EQ(player.controlSuspended, 1);
    const int32_t active = player.active;
    const int32_t mode = player.camera->mode;
    player.contextActionKind = 7;
    EXPECT_EQ(game_->PlayerSetControl(1), 0);
    EXPECT_EQ(player.controlSuspended, 0);
    EXPECT_EQ(player.contextActionKind, 7) << "giving control back changes only the suspended flag";
    EXPECT_EQ(player.active, active);
    EXPECT_EQ(player.camera->mode, mode);
    RunFrames(2);

    // The head view on a unit and back.
    ASSERT_GE(g_pCameraManager->GetCameraCount(), 2);
    const int32_t shown = player.camera->camera == 0 ? 1 : 0;
    g_pCameraManager->SetActiveCamera(0, shown);
    EXPECT_EQ(game_->PlayerAttachToUnit(soldier->ID), 1);
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_HEAD);
    EXPECT_EQ(game_->PlayerCameraIsMode4(), 1);
    RunFrames(2);
    player.SetControlledUnit(nullptr);  // the unit is gone before the detach
    game_->PlayerDetachFromUnit(soldier->ID);
    EXPECT_EQ(player.active, 0);
    EXPECT_EQ(player.idleState, 2);
    EXPECT_EQ(player.controlledUnit, nullptr);
    EXPECT_EQ(g_pCameraManager->GetActiveCamera(0), shown) << "the camera shown before the attach";
    RunFrames(2);

    // The level hands the soldier back.
    EXPECT_EQ(game_->PlayerSetUnit(soldier->ID), 1);
    EXPECT_EQ(player.controlledUnit, soldier);
    EXPECT_EQ(game_->PlayerSetScriptMode(1), 0);
    EXPECT_EQ(player.active, 1);
    EXPECT_EQ(player.idleState, 0);
    RunFrames(2);
}

TEST_F(PlayerRowsDemoTest, ATimedActionIsDoneOnlyWhenItsCountRunsOut) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(3);
    CLocalPlayer& player = g_localPlayers[0];
    ASSERT_NE(player.controlledUnit, nullptr);
    for (const float duration : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(game_->PlayerStartTimedAction(0, 3, nullptr, 0x12345, 0, -1, duration), 0);
        EXPECT_EQ(player.timedAction.running, 1);
        EXPECT_EQ(player.timedAction.holdMode, 0) << "counts completions";
        EXPECT_EQ(player.actionSoundEvent, 0x2345) << "a 16-bit sound event";
        EXPECT_EQ(game_->PlayerTimedActionDone(), 0);
        EXPECT_EQ(game_->PlayerTimedActionDone(), 0);
        EXPECT_EQ(game_->PlayerTimedActionDone(), 1);
        EXPECT_EQ(player.timedAction.running, 0);
        EXPECT_EQ(game_->PlayerTimedActionDone(), 0) << "nothing runs any more";
        RunFrames(1);
    }
    // A timed one holds for its milliseconds.
    game_->PlayerStartTimedAction(0, 1, nullptr, 0, 0, -1, 250.0f);
    EXPECT_EQ(player.timedAction.holdMode, 1);
    EXPECT_FLOAT_EQ(player.timedAction.remainingTime, 250.0f);
}

// The extinguisher as LevelA runs it: the starting state's animation plays, the action's rule then
// loops the spray in a state of its own, and the held action's time runs out while it plays.
TEST_F(PlayerRowsDemoTest, AHeldTimedActionWithAnAnimationRunsItsTimeOut) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(3);
    CLocalPlayer& player = g_localPlayers[0];
    CHLOGrunt* soldier = AsGrunt(player.controlledUnit);
    ASSERT_NE(soldier, nullptr);
    constexpr int32_t kUnit = 0;
    constexpr int kKeyE = 0x12;
    ASSERT_NE(game_->UnitRequestAction(CHLO::IdOf(soldier), 217), 0);
    RunFrames(1);
    ASSERT_EQ(soldier->MovementState, 231);
    game_->PlayerStartTimedAction(kUnit, 10, nullptr, 0, 218, 231, 500.0f);
    // ACTION held and the action polled between frames, as the level polls it: 20 ms a frame.
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    int frames = 0;
    bool sprayed = false;
    while (frames < 500 && game_->PlayerTimedActionDone() == 0) {
        RunFrames(1);
        ++frames;
        sprayed = sprayed || soldier->MovementState == 232;
        ASSERT_EQ(player.timedAction.running, 1) << "cancelled at frame " << frames;
    }
    EXPECT_TRUE(sprayed);
    EXPECT_GE(frames, 25) << "not before its 500 ms";
    EXPECT_LT(frames, 500) << "the time ran out while the spray played";
    EXPECT_EQ(player.timedAction.running, 0);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
}

TEST_F(PlayerRowsDemoTest, TheViewRayAndTheCamerasByPointer) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(3);
    const int32_t active = g_pCameraManager->GetActiveCamera(0);
    ASSERT_GE(active, 0);

    g_pCameraManager->SetCameraAngles(FVEC3{-90.0f, 0.0f, 0.0f}, active);  // straight up, at the sky
    const float* sky = game_->CameraGetViewRay();
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky[0] == 0.0f && sky[1] == 0.0f && sky[2] == 0.0f);
    g_pCameraManager->SetCameraAngles(FVEC3{90.0f, 0.0f, 0.0f}, active);  // straight down, at the ground
    const float* ground = game_->CameraGetViewRay();
    EXPECT_EQ(ground, sky) << "one static vector";
    EXPECT_FALSE(ground[0] == 0.0f && ground[1] == 0.0f && ground[2] == 0.0f);

    // Cameras by pointer: past the list and null answer nothing and move nothing.
    EXPECT_EQ(game_->CameraGetPointer(g_pCameraManager->GetCameraCount()), nullptr);
    EXPECT_EQ(game_->CameraGetPointer(-1), nullptr);
    const float to[3] = {11.0f, 22.0f, 33.0f};
    game_->CameraSetPosition(nullptr, to);
    EXPECT_EQ(game_->CameraSetSecondVector(nullptr, to), 0);
    const float* none = game_->CameraGetPosition(nullptr);
    EXPECT_TRUE(none[0] == 0.0f && none[1] == 0.0f && none[2] == 0.0f);
    OwCamera* camera = game_->CameraGetPointer(active);
    ASSERT_NE(camera, nullptr);
    game_->CameraSetPosition(camera, to);
    const float* at = game_->CameraGetPosition(camera);
    EXPECT_EQ(at[0], 11.0f);
    EXPECT_EQ(at[2], 33.0f);
    EXPECT_EQ(game_->CameraSetSecondVector(camera, to), 1);
    EXPECT_EQ(game_->CameraGetSecondVector(camera)[1], 22.0f);
}

}  // namespace playerrowsdemotest
