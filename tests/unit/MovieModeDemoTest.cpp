// Movie mode in the running demo level, through the game's own frame: the intro that the level
// start arms puts the game into movie mode (clock stopped, players held, the player's soldier out
// of harm's way, perception and animation events off) and its end takes it out again, giving the
// player's side its damage back even when the level had switched it off; the skip test, an
// unknown movie and the movie version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "PlayerInputTestSupport.h"
#include "media/anim/AnimManager.h"
#include "media/cutscene/EMovieManager.h"
#include "objects/HLOGrunt.h"
#include "platform/window/Window.h"
#include "player/GameScriptOperations.h"
#include "player/LocalPlayer.h"
#include "player/MovieScripts.h"
#include "player/script/LevelModule.h"
#include "shell/GameSystem.h"
#include "shell/InterfaceMode.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/Environment.h"

namespace moviemodedemotest {

std::vector<std::string> g_reports;
void Collect(const char* line, void*) { g_reports.emplace_back(line); }

constexpr int kReturnKey = 28;
constexpr int kPeekKey = 0x52;  // Insert

class MovieModeDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        SetDebugMessageSink(nullptr, nullptr);
        DemoLevelWindowTest::TearDown();
    }
    static void RunFrames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    void StartDemo() {
        StartDemoGame();
        game_ = GetGameFuncs();
    }
    GameFuncs* game_ = nullptr;
};

TEST_F(MovieModeDemoTest, MovieModeHoldsTheGameAndTheMoviesEndGivesEverythingBack) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_EQ(game_->LevelIntroMoviePlaying(), 1) << "the level start armed the intro";
    RunFrames(400);  // 8 s: the intro has played and ended
    CHLOGrunt* const soldier = AsGrunt(g_localPlayers[0].controlledUnit);
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(g_scriptGameWords.movieWord, 0);

    // The level puts the game into movie mode.
    game_->MovieStartCallback();
    EXPECT_EQ(g_scriptGameWords.movieWord, 1);
    EXPECT_EQ(g_AnimEventsEnabled, 0);
    EXPECT_EQ(g_scriptGameWords.playerActionSwitch, 0);
    EXPECT_EQ(g_pGameClock->IsRunning(), 0) << "the game clock stands still";
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 1);
    EXPECT_EQ(soldier->Flags2 & HLOF2_DAMAGEABLE, 0) << "the player's soldier cannot be hurt";
    EXPECT_EQ(g_pEnvironment->GetFlags() & 0x1u, 0x1u) << "the cut-scene bit";
    EXPECT_EQ(g_scriptGameWords.detectionMonitor, 0) << "perception off";
    EXPECT_EQ(g_movieState.moviePause, 1);
    EXPECT_EQ(g_guiHidden, 1) << "no HUD, inventory or pause menu during the movie";
    // A peek held during the movie moves no camera and hands no control back.
    HoldControlKey(CONTROL_PEEK_LEFT, kPeekKey, true);
    RunFrames(3);
    HoldControlKey(CONTROL_PEEK_LEFT, kPeekKey, false);
    RunFrames(2);
    ASSERT_NE(g_localPlayers[0].camera, nullptr);
    EXPECT_EQ(g_localPlayers[0].camera->peekState, PEEK_NONE);
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 1);

    // An unknown movie answers 0 and changes no switch.
    SetDebugMessageSink(&Collect, nullptr);
    EXPECT_EQ(game_->TriggerEMovie("NoSuchMovie", 0), 0);
    EXPECT_EQ(g_scriptGameWords.movieWord, 1);
    EXPECT_EQ(g_AnimEventsEnabled, 0);

    // The level switches damage off during the movie; its end gives it back anyway.
    g_playerSideVulnerable = 0;
    EXPECT_EQ(game_->GetPlayerSideDamage(), 0);
    OwMovie* const intro = reinterpret_cast<OwMovie*>(g_pEMovieManager->FindMovie("DemoIntro"));
    ASSERT_NE(intro, nullptr);
    game_->MovieEnd(intro, nullptr);
    EXPECT_EQ(g_scriptGameWords.movieWord, 0);
    EXPECT_EQ(g_AnimEventsEnabled, 1);
    EXPECT_EQ(g_scriptGameWords.playerActionSwitch, 1);
    EXPECT_EQ(g_pGameClock->IsRunning(), 1);
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 0);
    EXPECT_EQ(g_guiHidden, 0);
    EXPECT_EQ(g_playerSideVulnerable, 1);
    EXPECT_EQ(game_->GetPlayerSideDamage(), 1);
    EXPECT_NE(soldier->Flags2 & HLOF2_DAMAGEABLE, 0);
    EXPECT_EQ(g_pEnvironment->GetFlags() & 0x1u, 0u);
    EXPECT_EQ(g_scriptGameWords.detectionMonitor, 1);
    EXPECT_EQ(g_localPlayers[0].controlledUnit, soldier) << "the player's first soldier again";
    // A second end changes nothing and reaches nothing out of bounds.
    game_->MovieEnd(intro, nullptr);
    EXPECT_EQ(g_pGameClock->IsRunning(), 1);
    const uint32_t before = g_pGameClock->GetMilliseconds();
    RunFrames(5);
    EXPECT_GT(g_pGameClock->GetMilliseconds(), before) << "game time runs after the movie";

    // A level left in the middle of a movie gives the clock, the interface and the keys back.
    game_->MovieStartCallback();
    levelShutDown();
    EXPECT_EQ(g_pGameClock->IsRunning(), 1);
    EXPECT_EQ(g_guiHidden, 0);
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 0);
}

TEST_F(MovieModeDemoTest, TheSkipTestHonoursTheSkipOffFlagAndTheVersionIsKeptOnce) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(2);
    SetDebugMessageSink(&Collect, nullptr);

    // MOVIE_CANCEL pressed on its key (pressed until the next frame ages it): the skip test answers
    // only while the level allows skipping.
    HoldControlKey(CONTROL_MOVIE_CANCEL, kReturnKey, true);
    g_movieState.skipOff = 1;
    EXPECT_EQ(game_->MovieSkipCheck(), 0);
    EXPECT_EQ(g_localPlayers[0].movieCancelLatch, 0);
    g_movieState.skipOff = 0;
    EXPECT_EQ(game_->MovieSkipCheck(), 1);
    EXPECT_EQ(g_localPlayers[0].movieCancelLatch, 1);
    HoldControlKey(CONTROL_MOVIE_CANCEL, kReturnKey, false);
    RunFrames(1);

    // The version: -1 before any movie reports one, kept once, a different one reported.
    const auto versionReports = [] {
        std::vector<std::string> found;
        for (const std::string& line : g_reports) {
            if (line.find("movie versions") != std::string::npos) found.push_back(line);
        }
        return found;
    };
    EXPECT_EQ(game_->MovieGetVersion(), -1);
    game_->MovieCheckVersion(13);
    game_->MovieCheckVersion(13);
    EXPECT_EQ(game_->MovieGetVersion(), 13);
    EXPECT_TRUE(versionReports().empty());
    game_->MovieCheckVersion(12);
    EXPECT_EQ(game_->MovieGetVersion(), 13);
    ASSERT_EQ(versionReports().size(), 1u);
    EXPECT_NE(versionReports()[0].find("Re-export the old movie please (13,12)"), std::string::npos);
}

}  // namespace moviemodedemotest
