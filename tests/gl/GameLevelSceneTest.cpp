// The demo level as the game runs it, on the OpenGL device: the stage start loads it through the
// game's frame, the game's camera is put in room A looking through the doorway, and the game's
// own frame draws it. Room B's pane shows its tint from the level's render effects (the same
// view owenv's pictures check), and the picture is kept.
#include <gtest/gtest.h>

#include "DemoLevelFiles.h"
#include "GameWindowTestSupport.h"
#include "GlScene.h"
#include "OsTestSupport.h"
#include "PngWriter.h"

#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "media/camera/CameraManager.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/os/Os.h"
#include "render/RenderDevice.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "world/Environment.h"

#include <filesystem>
#include <vector>

namespace gamelevelscene {

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
int Sum(uint32_t c) { return Red(c) + static_cast<int>(c >> 8 & 0xFF) + Blue(c); }

class GameLevelScene : public gamewindow::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (!demolevelfiles::CopyDemoLevelFiles(root_)) GTEST_SKIP() << "the demo level's data or module is not built";
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetRequest(SR_NONE);
    }
    void TearDown() override {
        levelShutDown();
        GameWindowTest::TearDown();
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetRequest(SR_NONE);
    }
};

TEST_F(GameLevelScene, TheGamesFrameDrawsRoomBsPaneTinted) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    StartGame();
    ASSERT_NE(g_pRenderDevice, nullptr);
    plat::GfxDevice* gfx = g_pRenderDevice->GetGfxDevice();
    ASSERT_NE(gfx, nullptr);
    g_stageSequencer.SetCustomName("Demo.dll");
    g_gameState = GS_STAGESTART;
    plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
    gameFrame();
    plat::Msg msg;
    plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    // The intro cut-scene plays out first.
    demolevelfiles::RunSteppedFrames(200, 50);
    ASSERT_NE(g_pCameraManager, nullptr);
    ASSERT_GT(g_pCameraManager->GetCameraCount(), 0);
    g_pCameraManager->SetCameraPosition(FVEC3{0.0f, 150.0f, -2500.0f}, 0);
    g_pCameraManager->SetCameraAngles(FVEC3{}, 0);
    g_pCameraManager->SetCameraZone(g_pEnvironment->FindInstance("RoomA"), 0);
    g_pCameraManager->SetActiveCamera(0, 0);
    // Room B's door (a game object) stands in the corridor between: switched off, it is hidden
    // and the view reaches the pane.
    ASSERT_NE(g_pHLOManager, nullptr);
    CHLO* door = g_pHLOManager->FindByScriptName(CalcHashNoCase("DoorB"));
    ASSERT_NE(door, nullptr);
    g_pHLOManager->Deactivate(door);
    demolevelfiles::RunSteppedFrames(3, 40);

    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gfx->ReadBackBuffer(pixels, width, height));
    ASSERT_GT(width, 0u);
    std::filesystem::path images(SceneImageFolder());
    std::error_code ignored;
    std::filesystem::create_directories(images, ignored);
    EXPECT_TRUE(WritePng((images / "GameRoomDoorway.png").string(), pixels, width, height));
    const uint32_t pane = pixels.at(static_cast<size_t>(height / 2) * width + width / 2);
    // The pane's blue-grey tint over the yard behind it (black while the level's render effects
    // and the glass's reflection were not applied).
    EXPECT_GT(Blue(pane), Red(pane) + 15) << std::hex << pane;
    EXPECT_GT(Sum(pane), 300) << std::hex << pane;
}

}  // namespace gamelevelscene
