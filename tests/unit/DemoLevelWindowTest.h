// The base of the tests that run the demo level in the game's window: the demo level's files are
// copied into the test's folder (skipped when they are not built), the frames are stepped by
// hand, and the level and the stage flow are put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Core/Input.h"
#include "DemoLevelFiles.h"
#include "GameWindowTestSupport.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "shell/Shell.h"
#include "shell/LevelStart.h"
#include "shell/StageSequencer.h"

namespace demolevelfiles {

class DemoLevelWindowTest : public gamewindow::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        // The frames are stepped by hand: the platform's counter stays still between them, so a
        // slow frame (a loaded machine, the sanitizer build) adds nothing to the game's clocks.
        plat::SetFixedStepTime(true);
        if (!CopyDemoLevelFiles(root_)) GTEST_SKIP() << "the demo level's data or module is not built";
        ResetStageFlow();
    }
    void TearDown() override {
        levelShutDown();
        plat::SetFixedStepTime(false);
        GameWindowTest::TearDown();
        ResetStageFlow();
    }
    // One game frame with a close pending, which ends a level start's wait for a key; gives what
    // the frame reported.
    static std::string FrameEndingTheWait() {
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
        testing::internal::CaptureStderr();
        gameFrame();
        InputAgeStates();
        std::string reports = testing::internal::GetCapturedStderr();
        plat::Msg msg;
        plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
        return reports;
    }
    // The stage start the sequencer asks for, as the game's frame runs it.
    static std::string StageStartFrame() {
        g_gameState = GS_STAGESTART;
        return FrameEndingTheWait();
    }
    static void ResetStageFlow() {
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetRequest(SR_NONE);
    }
};

}  // namespace demolevelfiles
