// The player camera in the running demo level, headless, through the game's own frame: the
// camera that the level start gives player 0 follows the player's soldier, keeps its look-at
// point above him and clear of the ground, leans out with a side peek, and the event log writes
// each mode change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Core/EventLog.h"
#include "Core/Input.h"
#include "Core/ServiceTrace.h"
#include "DemoLevelFiles.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "media/camera/CameraManager.h"
#include "objects/HLO.h"
#include "platform/os/Os.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/GameSystem.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/EnvInstance.h"

namespace playercamerademotest {

class PlayerCameraDemoTest : public gamewindow::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        plat::SetFixedStepTime(true);
        if (!demolevelfiles::CopyDemoLevelFiles(root_)) GTEST_SKIP() << "the demo level's data or module is not built";
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetRequest(SR_NONE);
    }
    void TearDown() override {
        levelShutDown();
        plat::SetFixedStepTime(false);
        GameWindowTest::TearDown();
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetRequest(SR_NONE);
        EventLogReset();
    }
    static void RunFrames(int count) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < count; ++i) {
            gameFrame();
            InputAgeStates();
        }
        testing::internal::GetCapturedStderr();
    }
    void StartDemo() {
        StartGame();
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCustomName("Demo.dll");
        g_gameState = GS_STAGESTART;
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
        RunFrames(1);
        plat::Msg msg;
        plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
    }
};

TEST_F(PlayerCameraDemoTest, ThePlayersCameraFollowsHisSoldierLeansOutAndLogsEachModeChange) {
    const std::string log = (std::filesystem::path(root_) / "events.log").string();
    ostest::ScopedEnv logged("OSTWICK_EVENT_LOG", log);
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    EventLogReset();
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    ASSERT_NE(camera, nullptr);
    CHLO* const soldier = g_localPlayers[0].controlledUnit;
    ASSERT_NE(soldier, nullptr) << "the demo level gives player 0 a soldier";
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_FOLLOW);
    EXPECT_EQ(camera->target, soldier);
    RunFrames(10);
    ASSERT_EQ(g_pCameraManager->GetChaseObject(camera->camera), soldier->Instance);

    // The constraint has run in the frame: the look-at point stands above the soldier and the
    // camera where the constraint put it.
    FVEC3 at;
    soldier->GetPosition(&at);
    EXPECT_NEAR(camera->lastLookAt.x, at.x, 1.0f);
    EXPECT_GT(camera->lastLookAt.y, at.y + 50.0f);
    const FVEC3 eye = g_pCameraManager->GetCameraPosition(camera->camera);
    EXPECT_GT(eye.y, at.y) << "the chase camera stands above the soldier's feet";
    EXPECT_LE(camera->lastQueries.rays, 2);

    // A left peek (the local player's peek control asks so each frame) leans the view out.
    const float straightX = camera->lastLookAt.x;
    camera->SetPeek(PEEK_LEFT);
    RunFrames(3);
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_PEEK);
    EXPECT_GT(Vec3Length(FVEC3{camera->lastLookAt.x - straightX, 0.0f, camera->lastLookAt.z - at.z}), 20.0f)
        << "the anchor moved sideways";
    camera->SetPeek(PEEK_NONE);
    demolevelfiles::RunSteppedFrames(30, 20);  // 600 ms of game time
    camera->SetPeek(PEEK_NONE);
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_FOLLOW);
    EXPECT_EQ(StandInsInUse().find("CPlayerCamera"), std::string::npos) << StandInsInUse();

    EventLogReset();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    EXPECT_NE(lines.find("camera viewport 0 mode 2"), std::string::npos) << lines.substr(0, 2000);
    EXPECT_NE(lines.find("camera viewport 0 mode 32"), std::string::npos);
}

}  // namespace playercamerademotest
