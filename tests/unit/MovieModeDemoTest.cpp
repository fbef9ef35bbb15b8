// Movie mode in the running demo level, through the game's own frame: the intro that the level
// start arms puts the game into movie mode (clock stopped, players held, the interface hidden)
// until it is skipped; a level's own movie-mode start (the player's soldier out of harm's way,
// perception and animation events off) and its end, giving the player's side its damage back even
// when the level had switched it off; the skip test, an unknown movie and the movie version.
#include <gtest/gtest.h>

#include <cmath>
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
#include "media/sound/Sound.h"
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
constexpr int kForwardKey = 0x11;  // W
constexpr int kSpaceKey = 0x39;

class MovieModeDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        SetDebugMessageSink(nullptr, nullptr);
        DemoLevelWindowTest::TearDown();
    }
    static void RunFrames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    void StartDemo(Intro intro = Intro::Skipped) {
        // The script's game words live for the process: a level another test left during a movie
        // (its abort sets the movie word) would otherwise start this one in movie mode.
        g_scriptGameWords = ScriptGameWords{};
        StartDemoGame(0, intro);
        game_ = GetGameFuncs();
    }
    static FVEC3 PlayerAt() {
        FVEC3 at{};
        if (const CHLO* const unit = g_localPlayers[0].controlledUnit) unit->GetPosition(&at);
        return at;
    }
    static float MovedFrom(const FVEC3& from) {
        const FVEC3 at = PlayerAt();
        return std::fabs(at.x - from.x) + std::fabs(at.z - from.z);
    }
    GameFuncs* game_ = nullptr;
};

// The intro the level start arms holds the game in movie mode through the game's own frames: the
// clock stands still, the interface is hidden and a held forward key moves nothing; SPACE (the
// movie's cancel) ends it, everything comes back, and the same key then walks the player. The
// level begins with the world, so its music plays although the intro's end stopped every sound.
TEST_F(MovieModeDemoTest, TheIntroHoldsThePlayersKeysUntilItEnds) {
    StartDemo(Intro::Played);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_EQ(game_->LevelIntroMoviePlaying(), 1) << "the level start armed the intro";
    g_scriptGameWords.detectionMonitor = 1;  // as a level's row switches it on
    RunFrames(5);
    ASSERT_EQ(g_movieState.moviePause, 1) << "the intro started the movie mode";
    EXPECT_EQ(g_guiHidden, 1);
    EXPECT_EQ(g_pGameClock->IsRunning(), 0);
    EXPECT_EQ(g_scriptGameWords.detectionMonitor, 0) << "perception off for the intro";
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 1);
    const FVEC3 start = PlayerAt();

    HoldControlKey(CONTROL_FORWARD, kForwardKey, true);
    RunFrames(40);
    EXPECT_LT(MovedFrom(start), 1.0f) << "no step during the intro";
    EXPECT_EQ(g_movieState.moviePause, 1) << "a held key does not end the intro";

    HoldControlKey(CONTROL_MOVIE_CANCEL, kSpaceKey, true);
    RunFrames(2);
    HoldControlKey(CONTROL_MOVIE_CANCEL, kSpaceKey, false);
    for (int frame = 0; frame < 100 && g_movieState.moviePause != 0; ++frame) RunFrames(1);
    ASSERT_EQ(g_movieState.moviePause, 0) << "the skipped intro ended";
    EXPECT_EQ(g_guiHidden, 0);
    EXPECT_EQ(g_pGameClock->IsRunning(), 1);
    EXPECT_EQ(g_scriptGameWords.detectionMonitor, 1) << "perception as it was before the intro";
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 0);
    RunFrames(40);
    EXPECT_GT(MovedFrom(start), 20.0f) << "the held key walks the player once the intro is over";
    // The level begins with the world, after the intro whose end stops every sound.
    ASSERT_NE(g_pSoundManager, nullptr);
    EXPECT_TRUE(g_pSoundManager->GetVoice(kSoundMusicVoice).IsActive()) << "the level's music plays";
    HoldControlKey(CONTROL_FORWARD, kForwardKey, false);
}

TEST_F(MovieModeDemoTest, MovieModeHoldsTheGameAndTheMoviesEndGivesEverythingBack) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(20);
    g_scriptGameWords.detectionMonitor = 1;  // as a level's row switches it on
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


// A cut-scene the level's script starts (the row a level calls, its value giving the movie's
// flags) runs through the game's own frames: with bit 2 it holds the world and the player's keys
// and hides the interface until its end; without it the game stays in play beside the movie.
class ScriptStartedMovieTest : public MovieModeDemoTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ScriptStartedMovieTest, HoldsThePlayerOnlyWhenItsFlagsAskForMovieMode) {
    const int32_t value = GetParam();
    const bool held = (value & 0x4) != 0;
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(5);
    // A one-second cut-scene with a manual trigger, given the game's set-up as the level's
    // movie list is (the set-up runs as a movie starts and reads the flags the row gave).
    const std::string text =
        "VERSION 13\nFLAGS 0\nLOCALEFILE \"none\"\nSOUNDBANK \"Interface.sbk\"\n"
        "INITCAMERAID \"NO_CAMERA\"\nPOSITION 0 0 0\nMOVIE \"Talk\"\n2\nSCENE \"Main\" 1\n"
        "TRACK \"Screen\" 1\nEVENT \"ME_ACTIVATESCENE\" 0 0 0 1.0 0 MEVAR_PSCENE MEVAR_NOVAR MEVAR_NOVAR "
        "MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR Finished\n"
        "SCENE \"Finished\" 1\nTRACK \"End\" 1\nEVENT \"ME_MOVIEFINISH\" 0 0 0 0 0 MEVAR_NOVAR MEVAR_NOVAR "
        "MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR\n"
        "TRIGGERS 1\n\"Go\" TTYPE_MANUAL 0\nBINDINGS 1\n\"Main\" \"Go\"\n";
    ASSERT_NE(g_pEMovieManager->AddMovieText(text.data(), text.data() + text.size(), nullptr), nullptr);
    g_pEMovieManager->SetStartCallbackAll(&MovieSetupCallback);
    const FVEC3 start = PlayerAt();

    ASSERT_EQ(game_->TriggerEMovie("Talk", value), 1);
    HoldControlKey(CONTROL_FORWARD, kForwardKey, true);
    RunFrames(20);
    EXPECT_EQ(g_scriptGameWords.movieWord, 1) << "the movie plays";
    EXPECT_EQ(g_movieState.moviePause, held ? 1 : 0);
    EXPECT_EQ(g_guiHidden, held ? 1 : 0) << "the interface hidden only in movie mode";
    EXPECT_EQ(g_localPlayers[0].controlSuspended, held ? 1 : 0);
    EXPECT_EQ(g_pGameClock->IsRunning(), held ? 0 : 1);
    if (held) EXPECT_LT(MovedFrom(start), 1.0f) << "no step while the movie holds the player";
    else EXPECT_GT(MovedFrom(start), 20.0f) << "the player walks beside the movie";

    for (int frame = 0; frame < 200 && g_scriptGameWords.movieWord != 0; ++frame) RunFrames(1);
    ASSERT_EQ(g_scriptGameWords.movieWord, 0) << "the movie ended";
    EXPECT_EQ(g_guiHidden, 0);
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 0);
    EXPECT_EQ(g_pGameClock->IsRunning(), 1);
    const FVEC3 after = PlayerAt();
    RunFrames(20);
    EXPECT_GT(MovedFrom(after), 20.0f) << "the held key walks the player after the movie";
    HoldControlKey(CONTROL_FORWARD, kForwardKey, false);
}

// The levels' value 6 (movie mode and the skip test) and the same without movie mode.
INSTANTIATE_TEST_SUITE_P(Values, ScriptStartedMovieTest, ::testing::Values(6, 2));

}  // namespace moviemodedemotest
