// The level start on the demo world: the demo level's module ("Demo.dll") asks for "Demo.env", and
// the level start reads it with its models and render-effects files, loads "DEMO.OCT" for every
// zone and runs in-game frames, headless, from a copy of the demo level's files.
#include <gtest/gtest.h>

#include "Core/Clock.h"
#include "Core/Input.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/cutscene/EMovie.h"
#include "media/cutscene/EMovieManager.h"
#include "player/RecordingScriptOperations.h"
#include "player/ScriptOperations.h"
#include "DemoLevelFiles.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "platform/os/Os.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/EnvInstance.h"
#include "world/HitInfo.h"
#include "world/Environment.h"
#include "world/Zone.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace demolevelstarttest {

using demolevelfiles::LevelFolder;

class DemoLevelStartTest : public gamewindow::GameWindowTest {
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
    static void RunFrames(int count) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < count; ++i) {
            gameFrame();
            InputAgeStates();
        }
        testing::internal::GetCapturedStderr();
    }
    static void RunSteppedFrames(int count, uint32_t stepMs) { demolevelfiles::RunSteppedFrames(count, stepMs); }
};

TEST_F(DemoLevelStartTest, TheLevelStartReadsTheDemoWorldAndItsOctrees) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", LevelFolder());
    StartGame();
    g_stageSequencer.ClearStage();
    g_stageSequencer.SetCustomName("Demo.dll");
    g_gameState = GS_STAGESTART;
    // The wait for a key at the end of the level start ends on a pending close.
    plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
    RunFrames(1);
    plat::Msg msg;
    plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pEnvironment, nullptr);

    int instances = 0;
    for (CEnvInstance* i = g_pEnvironment->GetFirstInstance(); i != nullptr; i = i->nextInstance) ++instances;
    EXPECT_GE(instances, 200);
    for (const char* room : {"RoomA", "Corridor", "RoomB", "Yard", "RoomC"}) {
        const CEnvInstance* root = g_pEnvironment->FindInstance(room);
        ASSERT_NE(root, nullptr) << room;
        ASSERT_NE(root->zone, nullptr) << room;
        EXPECT_NE(root->zone->octree, nullptr) << room << " has its octree from DEMO.OCT";
    }
    // Solid from the level's first frame: a ray through the doorways stops at room B's far wall.
    _HITINFO* hit = nullptr;
    EXPECT_EQ(g_pEnvironment->CastRay(g_pEnvironment->FindInstance("RoomA"), FVEC3{0, 50, -2600}, FVEC3{0, 50, -900},
                                      0, nullptr, &hit, nullptr),
              0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->instance, g_pEnvironment->FindInstance("RoomB"));

    // The demo soldier stands in the yard: its figure became an animated instance whose skeleton
    // built the six pooled rag-dolls as the level loaded.
    const CEnvInstance* soldier = g_pEnvironment->FindInstance("DemoSoldier");
    ASSERT_NE(soldier, nullptr);
    EXPECT_NE(soldier->stateFlags & INSTS_ANIMATED, 0u);
    ASSERT_NE(g_pDynamicsManager, nullptr);
    EXPECT_EQ(g_pDynamicsManager->RagDollsPrepared(), 1);
    for (int i = 0; i < CDynamicsManager::kRagDollCount; ++i) {
        EXPECT_NE(g_pDynamicsManager->GetRagDoll(i)->GetFlags() & CRagDollDynObject::kFlagBuilt, 0u) << i;
    }

    RunFrames(30);
    EXPECT_EQ(g_gameState, GS_INGAME);
    // The frames stepped the physics, whose first step made the meshes of the level's static world.
    EXPECT_GT(g_pDynamicsManager->GetWorldSteps(), 0u);
    EXPECT_GT(g_pDynamicsManager->GetWorldMeshes().Count(), 200);
}

// The demo world's ".env" lists "DemoIntro.txt" after its cameras: the level start loads it, and
// its level-start trigger plays it during the in-game frames that follow, through the script
// operations (recorded here, and printed as the headless run's timeline of executed events).
TEST_F(DemoLevelStartTest, TheLevelStartPlaysTheDemoIntro) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", LevelFolder());
    CRecordingScriptOperations operations;
    SetScriptOperations(&operations);
    StartGame();
    g_stageSequencer.ClearStage();
    g_stageSequencer.SetCustomName("Demo.dll");
    g_gameState = GS_STAGESTART;
    plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
    RunFrames(1);
    plat::Msg msg;
    plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pEMovieManager, nullptr);
    const CEMovie* intro = g_pEMovieManager->FindMovie("DemoIntro");
    ASSERT_NE(intro, nullptr) << "the movie list names DemoIntro.txt";
    RunSteppedFrames(200, 50);
    for (const std::string& call : operations.calls) std::printf("demo intro: %s\n", call.c_str());
    // In the movie's order: the door (no object factory yet, so not found) to the first patrol
    // waypoint, the fade-in, the yard camera (the section's first) and later the ledge camera,
    // then the "Finished" scene's end through the game; played once.
    const char* const expected[] = {"UnitTeleportToWaypoint -1 0", "ScreenFadeIn 1500 0 0 0", "CameraSetActive 0",
                                    "CameraStartShake 3 0 1000 0",  "CameraSetActive 1",       "MovieEnd DemoIntro Finished"};
    auto at = operations.calls.begin();
    for (const char* call : expected) {
        at = std::find(at, operations.calls.end(), call);
        ASSERT_NE(at, operations.calls.end()) << call << " (in order)";
    }
    EXPECT_EQ(std::count(operations.calls.begin(), operations.calls.end(), "ScreenFadeIn 1500 0 0 0"), 1);
    EXPECT_EQ(intro->started, 1);
    EXPECT_EQ(intro->playing, 0);
    SetScriptOperations(nullptr);
}

}  // namespace demolevelstarttest
