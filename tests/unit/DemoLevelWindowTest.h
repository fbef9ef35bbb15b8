// The base of the tests that run the demo level in the game's window: the demo level's files are
// copied into the test's folder (skipped when they are not built), the frames are stepped by
// hand, and the level and the stage flow are put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/Input.h"
#include "DemoLevelFiles.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "platform/gfx/NullGfxDevice.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "player/MovieScripts.h"
#include "render/ScreenEffects.h"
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
        if (SkippedInTheSanitizerPass())
            GTEST_SKIP() << "a scenario on the demo level: the sanitizer pass runs its short level runs only";
        // The null graphics device formats a line for every call it records: on the demo level
        // that was most of a frame's cost, and only a test that reads the record keeps one.
        keptTrace_ = plat::NullTraceKeptInMemory();
        plat::KeepNullTraceInMemory(ReadsGraphicsTrace());
        if (!CopyDemoLevelFiles(root_)) GTEST_SKIP() << "the demo level's data or module is not built";
        ResetStageFlow();
    }
    void TearDown() override {
        levelShutDown();
        plat::SetFixedStepTime(false);
        GameWindowTest::TearDown();
        ResetStageFlow();
        plat::KeepNullTraceInMemory(keptTrace_);
    }
    // A fixture whose tests read the null graphics device's record of calls says so.
    virtual bool ReadsGraphicsTrace() const { return false; }
    // The sanitizer pass (OSTWICK_SANITIZER_PASS, set by test.sh) checks the game's own code on the
    // loaders, the saves, the core and the fuzz corpus, and on these short runs of the demo level: a
    // whole level start, its intro played out, and soldiers saved and restored into a fresh start.
    // The long scenarios on the level repeat that code and run in the Release pass.
    static bool SkippedInTheSanitizerPass() {
        const char* pass = std::getenv("OSTWICK_SANITIZER_PASS");
        if (pass == nullptr || *pass == '\0') return false;
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        if (test == nullptr) return false;
        const std::string name = std::string(test->test_suite_name()) + "." + test->name();
        for (const char* kept : {"DemoLevelStartTest.TheLevelStartLoadsTheWholeEnvironment",
                                 "DemoLevelStartTest.TheLevelStartPlaysTheDemoIntro",
                                 "DemoSoldiersTest.PatrollingSleepingAndDeadSoldiersRestoreAndSaveTheSameRecords"}) {
            if (name == kept) return false;
        }
        return true;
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
    // What a level start does with the level's intro: let go before the world's first frame (the
    // tests meet the level as it plays), or played, for a test of the intro.
    enum class Intro { Skipped, Played };
    // The level module named (the demo's by default) started from no stage, as the chooser's
    // pick starts it, through the frame's stage start; gives what the frame reported. A step
    // above 0 first moves the game's and the real clock on by that much, as a stepped frame does.
    static std::string StartNamedLevel(const char* name = "Demo.dll", uint32_t stepMs = 0,
                                       Intro intro = Intro::Skipped) {
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCustomName(name);
        if (stepMs > 0) {
            g_pGameClock->AdvanceMs(stepMs);
            g_pRealClock->AdvanceMs(stepMs);
        }
        std::string reports = StageStartFrame();
        if (intro == Intro::Skipped) SkipIntroBeforePlay();
        return reports;
    }
    // The intro the level start armed, let go before any frame has run, as a restored game starts:
    // its trigger off, the screen back from the black the arming put up.
    static void SkipIntroBeforePlay() {
        if (g_gameState != GS_INGAME || LevelHasIntroMovie() == 0) return;
        MovieLevelStartSetup(1);
        if (g_pScreenEffects != nullptr) g_pScreenEffects->FadeIn(0, 0, 0, 0);
    }
    // The game started with the level modules of the build's level folder, and the demo level
    // started in it (the step and the intro as StartNamedLevel's).
    void StartDemoGame(uint32_t stepMs = 0, Intro intro = Intro::Skipped) {
        UseLevelFolder();
        StartGame();
        StartNamedLevel("Demo.dll", stepMs, intro);
    }
    // The level modules come from the build's level folder.
    void UseLevelFolder() { levels_ = std::make_unique<ostest::ScopedEnv>("OSTWICK_LEVELS", LevelFolder()); }
    // The game's event log goes to a file in the test's folder, begun afresh.
    void LogEvents() {
        log_ = (std::filesystem::path(root_) / "events.log").string();
        logged_ = std::make_unique<ostest::ScopedEnv>("OSTWICK_EVENT_LOG", log_);
        EventLogReset();
    }
    // The event log's lines written so far.
    std::string LoggedLines() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void ResetStageFlow() {
        g_gameState = GS_IDLE;
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetRequest(SR_NONE);
    }

    std::string log_;
    std::unique_ptr<ostest::ScopedEnv> logged_, levels_;
    bool keptTrace_ = true;
};

}  // namespace demolevelfiles
