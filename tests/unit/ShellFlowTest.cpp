// The shell's flow over the null graphics device: the start-up's order and its failures, the
// engine reset's renewals, the stage walk with and without videos, the start-level chooser, a
// level built from the test module and run for a number of frames, the pause switch, and the
// game data tables.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProjectileTestSupport.h"
#include "Core/Clock.h"
#include "Core/CommandSwitch.h"
#include "Core/Input.h"
#include "Core/MemTrack.h"
#include "Core/ServiceTrace.h"
#include "OsTestSupport.h"
#include "SoldierKitSupport.h"
#include "GameWindowTestSupport.h"
#include "AlarmMonitorSupport.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/RagDollDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "dynamics/RagdollLookupList.h"
#include "media/anim/JointTable.h"
#include "media/sound/Sound.h"
#include "player/ControlMapper.h"
#include "media/movie/BinkVideo.h"
#include "media/movie/OverlaySpriteList.h"
#include "media/movie/SpeechQueue.h"
#include "objects/DoorTables.h"
#include "objects/LevelObjectSetUp.h"
#include "objects/PlayerObject.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/camera/KeyMap.h"
#include "player/SaveLoadPrompt.h"
#include "render/TextDisplayRenderer.h"
#include "player/script/LevelModule.h"
#include "render/Lights.h"
#include "render/MaterialManager.h"
#include "render/SurfaceManager.h"
#include "Core/TextScan.h"
#include "SceneTestSupport.h"
#include "SetupTestSupport.h"
#include "StatsTestSupport.h"
#include "objects/WeaponStats.h"
#include "render/Primitives.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"
#include "render/RenderDevice.h"
#include "shell/GameLinks.h"
#include "render/SceneList.h"
#include "render/ScreenEffects.h"
#include "shell/FrameRender.h"
#include "shell/Game.h"
#include "shell/GameDataTables.h"
#include "shell/GamePause.h"
#include "shell/GameSystem.h"
#include "shell/InGameFrame.h"
#include "shell/Kelm.h"
#include "shell/LevelStart.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"
#include "media/anim/AnimManager.h"
#include "objects/HLO.h"
#include "objects/HLOGrunt.h"
#include "objects/PlayLevelSettings.h"
#include "shell/LevelCallbacks.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "Core/MemBuffers.h"
#include "world/ParticleManager.h"
#include "world/RepellerManager.h"
#include "shell/ViewportUpdate.h"
#include "platform/input/InputScripted.h"
#include "render/RenderCamera.h"
#include "media/camera/CameraManager.h"
#include "platform/gfx/NullGfxDevice.h"

namespace {

void writeText(const std::string& path, const std::string& text) {
    filetest::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string testLevelFolder() { return plat::ProgramDirectory() + "/../tests/level"; }

class ShellFlowTest : public gamewindow::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        g_gameState = GS_IDLE;
        ResetStageTable(g_stageTable);
        g_stageSequencer.ClearStage();
        g_stageSequencer.EndParts();
        g_stageSequencer.SetRequest(SR_NONE);
        for (CLocalPlayer& player : g_localPlayers) player.controlledUnit = nullptr;
        KeyActionsReset();
        setStartUpFailurePoint("");
        ServiceTraceStart();
    }
    void TearDown() override {
        ServiceTraceStop();
        setStartUpFailurePoint("");
        videoBackend_.reset();
        if (g_pGameClock) setGamePaused(0, 0);
        g_frameStep = 0;
        levelShutDown();
        GameWindowTest::TearDown();
        g_gameState = GS_IDLE;
        ResetStageTable(g_stageTable);
        g_stageSequencer.ClearStage();
        g_stageSequencer.EndParts();
        g_stageSequencer.SetRequest(SR_NONE);
    }

    // Runs frames of the current state as the main loop does (stderr, with its missing-file
    // reports, is dropped).
    void RunFrames(int count) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < count; ++i) {
            gameFrame();
            InputAgeStates();
        }
        testing::internal::GetCapturedStderr();
    }

    static bool TakeMessage(uint32_t message) {
        plat::Msg msg;
        return plat::PeekMessage(msg, true, message, message);
    }

    // Every stage video opens as a synthetic clip of 30 frames at 30 a second, on a clock that
    // lets one frame fall due at each update. Call after StartGame.
    void UseSyntheticClips() {
        videoBackend_.emplace("OSTWICK_VIDEO", std::string("synthetic"));
        auto* player = static_cast<CBinkVideo*>(g_pVideo);
        ASSERT_NE(player, nullptr);
        player->SetClock([this] { return videoTicks_ += 1000; }, 1000);
    }

    static size_t StagesStarted() { return StartedStages().size(); }
    static std::vector<std::string> StagesSince(size_t first) {
        const std::vector<std::string>& all = StartedStages();
        return std::vector<std::string>(all.begin() + static_cast<long>(first), all.end());
    }

    // The test module's save block: updates, events, last event, set-up flags, environment result.
    struct ModuleBlock {
        int32_t updates, events, lastEvent, setupFlags, environment;
    };
    static ModuleBlock ReadModuleBlock() {
        ModuleBlock block{};
        if (!g_pLevelTable || !g_pLevelTable->LevelSave) return block;
        char bytes[16] = {};
        g_pLevelTable->LevelSave(bytes);
        auto word = [&](int at, int size) {
            uint32_t value = 0;
            for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
            return value;
        };
        block.updates = static_cast<int32_t>(word(0, 4));
        block.events = static_cast<int16_t>(word(4, 2));
        block.lastEvent = static_cast<int16_t>(word(6, 2));
        block.setupFlags = static_cast<int32_t>(word(8, 4));
        block.environment = static_cast<int32_t>(word(12, 4));
        return block;
    }

    // Starts the named level as the chooser's pick; the wait for a key is ended by a pending
    // close, which the test then takes away.
    void StartChosenLevel(const char* name) {
        filetest::WriteBytes(root_ + "/LEVELTEST.OCT", {0, 0, 0, 0});
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCustomName(name);
        g_gameState = GS_STAGESTART;
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
        RunFrames(1);
        TakeMessage(plat::WM_CLOSE);
    }

    // Unset, the media libraries find no stage video in the test's data and every stage takes
    // its missing-video path.
    std::optional<ostest::ScopedEnv> videoBackend_{std::in_place, "OSTWICK_VIDEO", std::nullopt};
    int64_t videoTicks_ = 0;
};

// ---- Start-up and shut-down -------------------------------------------------------------------

// The engine root makes the dynamics manager and lets every physics kind make its materials in
// its world: the simple object's, the car's, the motorbike's, the rag-doll's, the tank's, the
// train's, the half-track's and the drivable plane's.
void ExpectEveryPhysicsKindHasItsMaterials() {
    ASSERT_NE(g_pDynamicsManager, nullptr);
    const int materials[] = {CSimpleDynObject::GetMaterial(),      CWheeledDynObject::ChassisMaterial(),
                             CWheeledDynObject::WheelMaterial(),   CBikeDynObject::ChassisMaterial(),
                             CBikeDynObject::WheelMaterial(),      CRagDollDynObject::GetMaterial(),
                             CTankDynObject::HullMaterial(),       CTankDynObject::WheelMaterial(),
                             CTrainDynObject::HullMaterial(),      CTrainDynObject::WheelMaterial(),
                             CHalfTrackDynObject::HullMaterial(),  CDrivablePlaneDynObject::WheelMaterial()};
    for (const int material : materials) EXPECT_GT(material, CDynamicsManager::kWorldMaterial);
    EXPECT_EQ(plat::PhysMaterialCount(g_pDynamicsManager->GetWorld()), 17) << "the default, the world's and the 15 of the kinds";
}

TEST_F(ShellFlowTest, StartUpAndShutDownKeepTheirOrderAndLeaveNothingBehind) {
    writeText(root_ + "/Uniform.txt", "A,1\n");
    // Two starts warm what lives for the whole process (logs, caches, stand-in names, what the
    // first run wrote to the settings store).
    for (int warm = 0; warm < 2; ++warm) {
        StartGame();
        levelShutDown();
        gameShutDown();
    }

    ServiceTraceStart();
    const uint32_t before = MemLiveUnitCount();
    StartGame();
    auto at = [](const char* prefix) { return ServiceTraceFind(prefix); };
    EXPECT_EQ(GetJointNameHashes().size(), 22u) << "the bone names are given at start-up";
    EXPECT_NE(g_pDynamicsManager, nullptr);
    EXPECT_NE(g_pControlMapper, nullptr);
    EXPECT_NE(g_pVideo, nullptr);
    EXPECT_LT(at("GameDataTable Uniform.txt"), at("InitialiseGUI")) << "data tables before the GUI";
    EXPECT_GE(at("GameDataTable Uniform.txt"), 0);
    // The order-sensitive pairs of the start-up and of the engine's creation.
    const char* const startOrder[][2] = {
        {"GlobalHeap::Create", "KelmCreate"},
        {"Kelm::DeviceCreate", "Kelm::ClocksCreate"},
        {"Kelm::ClocksCreate", "Kelm::EnvironmentCreate"},
        {"SoundManager::Initialise", "SoundVolumes::Read"},
        {"InitialiseGUI", "Clocks::Start"},
        {"Clocks::Start", "ClearedFrame"},
    };
    for (const auto& pair : startOrder) {
        EXPECT_GE(at(pair[0]), 0) << pair[0];
        EXPECT_LT(at(pair[0]), at(pair[1])) << pair[0] << " before " << pair[1];
    }
    int clearedFrames = 0;
    for (const std::string& line : ServiceTraceLines()) clearedFrames += line == "ClearedFrame" ? 1 : 0;
    EXPECT_EQ(clearedFrames, 4);
    ExpectEveryPhysicsKindHasItsMaterials();
    ASSERT_NE(g_pSoundManager, nullptr);
    EXPECT_TRUE(g_pSoundManager->IsInitialised());
    ASSERT_NE(g_pSceneList, nullptr);

    const int shutStart = static_cast<int>(ServiceTraceLines().size());
    levelShutDown();
    gameShutDown();
    // The level's objects go before the game's managers, the GUI before the engine, the
    // device last of the engine and the global heap after everything that was carved from it.
    const char* const shutOrder[] = {"CHLOManager::Purge", "CRouter::Free",       "CHLOManager::Delete",
                                     "ShutDownGUI",        "KelmShutdown",        "Kelm::DeviceDelete",
                                     "GlobalHeap::Delete"};
    int previous = shutStart - 1;
    for (const char* step : shutOrder) {
        const int found = ServiceTraceFind(step, shutStart);
        EXPECT_GT(found, previous) << step;
        previous = found;
    }
    EXPECT_EQ(g_pControlMapper, nullptr);
    EXPECT_EQ(g_pDynamicsManager, nullptr);
    EXPECT_EQ(g_pSoundManager, nullptr);
    EXPECT_EQ(g_pVideo, nullptr);
    EXPECT_EQ(g_pSceneList, nullptr);
    ServiceTraceStart();  // the trace's own lines are not the game's
    EXPECT_EQ(MemLiveUnitCount(), before);
}

TEST_F(ShellFlowTest, EachFailingStartUpStepEndsThroughTheShutDownWithoutALeak) {
    ServiceTraceStop();
    for (int warm = 0; warm < 2; ++warm) {
        StartGame();
        levelShutDown();
        gameShutDown();
    }

    for (const char* const* step = startUpFailurePoints(); *step; ++step) {
        SCOPED_TRACE(*step);
        filetest::ReportCatcher reports;
        setStartUpFailurePoint(*step);
        const uint32_t before = MemLiveUnitCount();
        testing::internal::CaptureStderr();
        EXPECT_EQ(initGameSystem(), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(reports.Contains(*step));
        // The window's destruction path.
        if (g_startupAbandoned != 1) levelShutDown();
        gameShutDown();
        gameShutDown();  // a second pass finds nothing to free
        std::vector<std::string>().swap(reports.lines);
        EXPECT_EQ(MemLiveUnitCount(), before);
    }
    setStartUpFailurePoint("");

    // A refused statistics table ends the start-up and names the table.
    // (a weapon table without a FIST fails its loader)
    writeText(root_ + "/Weaps.txt", "W,1\n");
    testing::internal::CaptureStderr();
    initGameSystem();  // warms the look-ups of the new file
    testing::internal::GetCapturedStderr();
    levelShutDown();
    gameShutDown();
    filetest::ReportCatcher reports;
    const uint32_t before = MemLiveUnitCount();
    testing::internal::CaptureStderr();
    EXPECT_EQ(initGameSystem(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(reports.Contains("Weaps.txt"));
    levelShutDown();
    gameShutDown();
    std::vector<std::string>().swap(reports.lines);
    EXPECT_EQ(MemLiveUnitCount(), before);
}

// The game-wide strings are loaded before the sound starts, so a sound system that cannot start
// is told to the player in their language before the start-up ends.
TEST_F(ShellFlowTest, ASoundStartFailureShowsTheLocalisedMessage) {
    const char16_t* text = u"The sound system could not be started.";
    filetest::WriteBytes(root_ + "/GenStrs.loc", setuptest::LocFileImage({{0x65D2D41Fu, text}}));
    ServiceTraceStop();
    setStartUpFailurePoint("sound manager");
    filetest::ReportCatcher reports;
    testing::internal::CaptureStderr();
    EXPECT_EQ(initGameSystem(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("The sound system could not be started."), std::string::npos) << errors;
    levelShutDown();
    gameShutDown();
    setStartUpFailurePoint("");
}

TEST_F(ShellFlowTest, StoredVolumesAreReadInTheCLocaleAndClamped) {
    struct Case {
        const char* text;
        bool read;
        float volume;
    };
    const Case cases[] = {
        {"0.5", true, 0.5f}, {"1.7", true, 1.0f},   {"-2", true, 0.0f},  {"0,70", true, 0.0f},
        {"abc", false, 0.f}, {"nan", false, 0.f},   {"1e999", false, 0.f}, {"", false, 0.f},
    };
    for (const Case& c : cases) {
        float volume = -1.0f;
        EXPECT_EQ(parseStoredVolume(c.text, &volume), c.read) << c.text;
        if (c.read) {
            EXPECT_FLOAT_EQ(volume, c.volume) << c.text;
        }
    }
}

TEST_F(ShellFlowTest, TheEffectSpriteNamesReachTheLightsAndTheSurfacesAndOutliveAReset) {
    filetest::WriteBytes(root_ + "/Effects.img",
                         scene::WriteImg(2, {"EffectPage"},
                                         {{0, "IMAGE_3RD_ASSAULT", 0, 0, 8, 8, 0, 0},
                                          {0, "IMAGE_3RD_AT", 8, 0, 8, 8, 0, 0},
                                          {0, "", 16, 0, 8, 8, 0, 0},
                                          {0, "IMAGE_GLOW", 24, 0, 8, 8, 0, 0}}));
    StartGame();
    EXPECT_EQ(g_pWorldLights->GetDefaultGlowSprite(), 3);
    const KeywordEntry* names = GetSurfaceManager()->GetSpriteNames();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(FindValueByName(names, "IMAGE_3RD_ASSAULT"), 0);
    EXPECT_EQ(FindValueByName(names, "IMAGE_3RD_AT"), 1);

    // A level start gives the table to the surface manager the reset made anew.
    KelmResetEnvironment(0);
    giveEffectImageNames();
    ASSERT_NE(GetSurfaceManager()->GetSpriteNames(), nullptr);
    EXPECT_EQ(FindValueByName(GetSurfaceManager()->GetSpriteNames(), "IMAGE_GLOW"), 3);
}

// A stage start resets local player 0 (its controls, the stored inversion and controller) but
// keeps the mouse sensitivities the options gave it.
TEST_F(ShellFlowTest, AStageStartKeepsTheMouseSensitivitiesOfPlayerZero) {
    StartGame();
    g_localPlayers[0].mouseHorizontalSensitivity = 140.0f;
    g_localPlayers[0].mouseVerticalSensitivity = 260.0f;
    g_localPlayers[0].controlState[0] = CONTROL_HELD;
    g_stageSequencer.GoToFrontEnd();
    g_gameState = GS_STAGESTART;
    RunFrames(1);
    ASSERT_EQ(g_gameState, GS_SCREENS);
    EXPECT_EQ(g_localPlayers[0].mouseHorizontalSensitivity, 140.0f);
    EXPECT_EQ(g_localPlayers[0].mouseVerticalSensitivity, 260.0f);
    EXPECT_EQ(g_localPlayers[0].controlState[0], CONTROL_IDLE) << "the controls are reset";
    EXPECT_EQ(g_localPlayerCount, 1);
}

// The frame's texts print the terminal and the message ring at 70 percent in the in-game font;
// the effect sprites (glows, particles) keep their scale frame after frame.
TEST_F(ShellFlowTest, TheFramesTextScaleLeavesTheEffectSpritesAlone) {
    filetest::WriteBytes(root_ + "/Effects.img",
                         scene::WriteImg(2, {"EffectPage"}, {{0, "IMAGE_GLOW", 0, 0, 8, 8, 0, 0}}));
    StartGame();
    ASSERT_NE(g_pEffectSprites, nullptr);
    const float effectScale = g_pEffectSprites->GetScaleX();
    const float fontScale = g_pTextDisplayFont ? g_pTextDisplayFont->GetSpriteScale() : 0.0f;
    for (int frame = 0; frame < 2; ++frame) renderFrame(1);
    EXPECT_EQ(g_pEffectSprites->GetScaleX(), effectScale);
    if (g_pTextDisplayFont) {
        EXPECT_EQ(g_pTextDisplayFont->GetSpriteScale(), fontScale);
    }
}

TEST_F(ShellFlowTest, EngineResetRenewsTheSceneListAndThePhysicsKindsMaterials) {
    StartGame();
    g_pSceneList->AddScene();
    g_pSceneList->AddScene();
    ASSERT_EQ(g_pSceneList->GetCount(), 2);
    ServiceTraceStart();
    KelmResetEnvironment(0);
    EXPECT_EQ(ServiceTraceFind("KelmResetEnvironment 0"), 0);
    EXPECT_GT(ServiceTraceFind("Kelm::EnvironmentCreate"), 0) << "the world is made anew";
    ASSERT_NE(g_pSceneList, nullptr);
    EXPECT_EQ(g_pSceneList->GetCount(), 0);
    // The new physics world's material table holds every kind's materials again.
    ExpectEveryPhysicsKindHasItsMaterials();
    EXPECT_EQ(g_pWorldMaterialManager->Count(), 2) << "white and the default black";
}

// ---- Stage walk ----------------------------------------------------------------------------

TEST_F(ShellFlowTest, WithoutVideosTheWalkReachesTheFrontEndAndStaysThere) {
    StartGame();
    const size_t first = StagesStarted();
    g_stageSequencer.SetStage(CStageSequencer::kFirstScreenRow, false);
    g_gameState = GS_STAGESTART;
    RunFrames(10);
    EXPECT_EQ(StagesSince(first), (std::vector<std::string>{"Legal", "Logo1", "FE"}));
    EXPECT_EQ(g_gameState, GS_SCREENS);
    EXPECT_EQ(g_noVideoMode, 1);
    EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), CStageSequencer::kFrontEndRow);

    // Each no-video frame is a whole frame: phase 0 and 1 of the overlay and a present.
    const int before = static_cast<int>(ServiceTraceLines().size());
    RunFrames(5);
    EXPECT_EQ(StagesSince(first).size(), 3u) << "the front end is not restarted every frame";
    EXPECT_GE(ServiceTraceFind("RenderGUIFrame", before), 0);
}

TEST_F(ShellFlowTest, ASyntheticClipPlaysAndTheSkipControlHonoursTheRowFlag) {
    // The skip is the movie-cancel control; this home has no key file, so space is bound here.
    const plat::LPARAM kSpaceKey = static_cast<plat::LPARAM>(0x39) << 16 | 1;
    StartGame();
    ASSERT_NE(g_pControlMapper, nullptr);
    g_pControlMapper->SetBinding(0, 0, CONTROL_MOVIE_CANCEL, MakeBinding(BINDING_KEY, 0x39));
    UseSyntheticClips();
    struct Case {
        int32_t row;
        bool skipAdvances;
    };
    // Row 2 has the flag 0x0800; row 7 has none.
    for (const Case c : {Case{2, false}, Case{7, true}}) {
        SCOPED_TRACE(c.row);
        InputHandleMessage(plat::WM_KEYUP, 0, kSpaceKey);
        g_stageSequencer.SetStage(c.row, false);
        ASSERT_EQ(g_stageSequencer.GetCurrentIndex(), c.row);
        g_gameState = GS_STAGESTART;
        RunFrames(1);
        ASSERT_EQ(g_gameState, GS_SCREENS);
        EXPECT_EQ(g_pVideo->state, VIDEO_PLAYING);
        InputHandleMessage(plat::WM_KEYDOWN, 0, kSpaceKey);  // the skip control's key
        RunFrames(1);
        EXPECT_EQ(g_gameState == GS_STAGESTART, c.skipAdvances);
        EXPECT_EQ(g_stageSequencer.GetCurrentIndex() != c.row, c.skipAdvances);
    }

    // A clip that ends advances even a row whose skip is blocked.
    InputHandleMessage(plat::WM_KEYUP, 0, kSpaceKey);
    g_stageSequencer.SetStage(2, false);
    g_gameState = GS_STAGESTART;
    RunFrames(1);
    // Thirty frames: the player finishes on showing frame 29, and the frame after that advances.
    RunFrames(29);
    EXPECT_EQ(g_gameState, GS_SCREENS);
    EXPECT_EQ(g_pVideo->state, VIDEO_FINISHED);
    RunFrames(1);
    EXPECT_EQ(g_gameState, GS_STAGESTART);
    EXPECT_NE(g_stageSequencer.GetCurrentIndex(), 2);
}

TEST_F(ShellFlowTest, ScreenRequestsStopTheVideoBeforeClosingOrRestart) {
    StartGame();
    UseSyntheticClips();
    g_stageSequencer.SetStage(7, false);
    g_gameState = GS_STAGESTART;
    RunFrames(1);
    ASSERT_EQ(g_gameState, GS_SCREENS);
    DrainMessages();

    ServiceTraceStart();
    g_stageSequencer.SetRequest(SR_QUIT);
    RunFrames(1);
    EXPECT_EQ(g_pVideo->state, VIDEO_STOPPED);
    EXPECT_EQ(static_cast<CBinkVideo*>(g_pVideo)->bink, nullptr) << "closed";
    EXPECT_TRUE(TakeMessage(plat::WM_CLOSE));

    g_stageSequencer.SetStage(7, false);
    g_gameState = GS_STAGESTART;
    RunFrames(1);
    g_stageSequencer.SetRequest(SR_RESTART);
    RunFrames(1);
    EXPECT_EQ(g_gameState, GS_STAGESTART);
    EXPECT_EQ(g_pVideo->state, VIDEO_STOPPED);
}

TEST_F(ShellFlowTest, AGuiStageAdvancesOnceAFrame) {
    StartGame();
    // No built-in row is a GUI stage; row 7 plays one here, with the short wait.
    g_stageTable[7].type = STAGE_GUI;
    g_stageTable[7].flags |= SF_SHORTWAIT;
    g_stageSequencer.SetStage(7, false);
    g_gameState = GS_STAGESTART;
    RunFrames(1);
    ASSERT_EQ(g_gameState, GS_GUISTAGE);
    g_localPlayers[0].advanceFlag = 1;
    RunFrames(1);
    g_localPlayers[0].advanceFlag = 0;
    EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), 8) << "the advance flag moves one row, not two";
    EXPECT_EQ(g_gameState, GS_STAGESTART);
}

TEST_F(ShellFlowTest, PageStagesDrawTheGuiAndFollowTheRequests) {
    StartGame();
    struct Case {
        int32_t row;
        int8_t state;
    };
    // Rows 0 and 1 are the language page and selection (made playable here); 55 the dedication.
    for (const Case c : {Case{0, GS_LANGUAGEPAGE}, Case{1, GS_LANGUAGESELECT}, Case{55, GS_DEDICATION}}) {
        SCOPED_TRACE(c.row);
        g_stageTable[c.row].availability |= 1;
        g_stageSequencer.SetStage(c.row, false);
        ASSERT_EQ(g_stageSequencer.GetCurrentIndex(), c.row);
        g_gameState = GS_STAGESTART;
        RunFrames(1);
        ASSERT_EQ(g_gameState, c.state);
        ServiceTraceStart();
        RunFrames(1);
        EXPECT_GE(ServiceTraceFind("RenderGUIFrame"), 0);
        EXPECT_EQ(g_gameState, c.state);
        g_stageSequencer.SetRequest(SR_RESTART);
        RunFrames(1);
        EXPECT_EQ(g_gameState, GS_STAGESTART);
    }
}

// ---- Start-level chooser -------------------------------------------------------------------

TEST_F(ShellFlowTest, TheChooserListsModulesAndTheScriptedPickStartsThem) {
    const std::string levels = root_ + "/levels";
    std::filesystem::create_directories(levels);
    writeText(levels + "/LEVEL01.so", "");
    writeText(levels + "/LevelTest.so", "");
    writeText(root_ + "/Extra.loa", "");
    writeText(levels + "/" + std::string(252, 'x') + ".so", "");
    ostest::ScopedEnv levelsEnv("OSTWICK_LEVELS", levels);
    StartGame();

    filetest::ReportCatcher reports;
    EXPECT_EQ(listStartLevels(), (std::vector<std::string>{"LEVEL01.dll", "LevelTest.dll", "Extra.loa"}));
    EXPECT_TRUE(reports.Contains("too long")) << "a name past the custom name's room is left out";

    // A pick that names a table row starts that row as a table stage.
    // (No such library exists, so each level start then fails to the front end.)
    ASSERT_TRUE(plat::SetDialogScript("103 select 1000 LEVEL01.dll\n103 ok\n"));
    size_t first = StagesStarted();
    g_stageSequencer.ClearStage();
    g_gameState = GS_STAGESTART;
    RunFrames(1);
    EXPECT_EQ(StagesSince(first), (std::vector<std::string>{"Level01.dll"}));

    // A pick outside the table becomes the custom name; the empty file is no library, so the
    // level start reports it and goes to the front end.
    ASSERT_TRUE(plat::SetDialogScript("103 select 1000 LevelTest.dll\n103 ok\n"));
    first = StagesStarted();
    g_stageSequencer.ClearStage();
    g_gameState = GS_STAGESTART;
    RunFrames(1);
    EXPECT_EQ(StagesSince(first), (std::vector<std::string>{"LevelTest.dll"}));
    EXPECT_TRUE(reports.Contains("Level LevelTest.dll could not be started"));
    EXPECT_EQ(g_gameState, GS_STAGESTART);
    EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), CStageSequencer::kFrontEndRow);

    // Cancel keeps the custom name as it was.
    g_stageSequencer.ClearStage();
    g_stageSequencer.SetCustomName("Kept.dll");
    ASSERT_TRUE(plat::SetDialogScript("103 cancel\n"));
    EXPECT_EQ(chooseStartLevel(), nullptr);
    EXPECT_FALSE(g_stageSequencer.FindStageByName(nullptr, false));
    EXPECT_STREQ(g_stageSequencer.GetStageName(), "Kept.dll");
}

// ---- Level start and the in-game frame -------------------------------------------------------

TEST_F(ShellFlowTest, TheTestModuleIsBuiltRunForAHundredFramesAndUnloaded) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    g_pMission->levelRestarted = 1;
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_EQ(g_levelReady, 1);
    ASSERT_NE(GetLevelModuleHandle(), nullptr);
    EXPECT_EQ(g_pMission->levelRestarted, 0) << "the keep-world flag is cleared at the end";
    const ModuleBlock started = ReadModuleBlock();
    EXPECT_EQ(started.lastEvent, 0) << "the mission's start is the level's first event";
    EXPECT_EQ(started.setupFlags & 2, 2) << "the module saw the keep-world flag during its set-up";
    EXPECT_EQ(RagDollLookupsEnabled(), 0) << "rag-doll lookups are made only while the level loads";
    EXPECT_TRUE(g_pTimerManager->HasStorage()) << "level heaps carved after the heap reset";
    EXPECT_EQ(g_pRenderDevice->GetViewportCount(), 1);
    EXPECT_NE(g_pRenderDevice->GetGlossMapPage(), nullptr);
    EXPECT_NE(g_pWorldTextureManager->FindTexture("FlatBump"), nullptr);
    ASSERT_NE(g_pRouter, nullptr);
    EXPECT_EQ(g_pRouter->GetLinkFilter(), &routeDoorFilter) << "the door filter guards the router's links";
    ASSERT_NE(g_pMarkerManager, nullptr);
    EXPECT_EQ(g_pMarkerManager->GetTextRenderer(), g_pTextDisplayFont);
    EXPECT_EQ(g_pAnimManager->GetNameCallback(), &instanceNameCallback);
    EXPECT_GE(ServiceTraceFind(("CPlayerCamera::Create 0 camera " + std::to_string(GetViewportCameraId(0))).c_str()), 0)
        << "the player camera starts from the camera the level gave viewport 0";
    ASSERT_NE(g_pPlayLevelSettings, nullptr);
    EXPECT_FLOAT_EQ(g_pPlayLevelSettings->TableA[3], 4.0f);

    RunFrames(100);
    EXPECT_EQ(ReadModuleBlock().updates, 100);
    EXPECT_EQ(g_gameState, GS_INGAME);

    g_stageSequencer.SetRequest(SR_QUIT);
    RunFrames(1);
    EXPECT_TRUE(TakeMessage(plat::WM_CLOSE));
    levelShutDown();
    EXPECT_EQ(GetLevelModuleHandle(), nullptr);
    EXPECT_EQ(g_pLevelTable, nullptr);
}

TEST_F(ShellFlowTest, APendingLoadGivesTheModuleItsBlockBackAndEndsWithEvent77) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    // The module's block at the head of the saved chain: 42 updates, 3 events.
    uint8_t* chain = g_pGame->saveBuffer + kSaveChainOffset;
    std::memset(chain, 0, 16);
    chain[0] = 42;
    chain[4] = 3;
    g_pGame->loadPending = 1;
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    const ModuleBlock restored = ReadModuleBlock();
    EXPECT_EQ(restored.updates, 42);
    EXPECT_EQ(restored.lastEvent, 77);
    EXPECT_EQ(g_pGame->loadPending, 0);
}

TEST_F(ShellFlowTest, TheLevelStartEmptiesTheSpeechQueuesAndEachFrameMovesThemOn) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    const int stale = SpeechQueueAlloc();
    ASSERT_LT(stale, kSpeechQueueCount);
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_EQ(GetSpeechQueue(stale).used, 0) << "a queue from before the level is gone";

    // A line without a sample never sounds: the first in-game frame finishes the queue and the
    // level hears event 50.
    const int queue = SpeechQueueAlloc();
    ASSERT_LT(queue, kSpeechQueueCount);
    SpeechQueueAddLine(queue, nullptr, nullptr, 7, 100.0f, 0, nullptr, 0);
    SpeechQueueStart(queue);
    EXPECT_EQ(SpeechQueueIsPlaying(queue), 1);
    RunFrames(1);
    EXPECT_EQ(SpeechQueueIsPlaying(queue), 0);
    EXPECT_EQ(ReadModuleBlock().lastEvent, kSpeechQueueEvent);
}

TEST_F(ShellFlowTest, FailedLevelStartsGoToTheFrontEndAndFreeTheModuleLater) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    levelShutDown();
    struct Case {
        const char* module;
        bool writeOcTree;
        const char* report;
    };
    const Case cases[] = {
        {"LevelTestNoSetup.dll", true, "could not be started"},
        {"LevelTestNullTable.dll", true, "could not be started"},
        {"LevelTest.dll", false, "Cannot find level OCTREE data LEVELTEST.OCT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        g_pGame->loadPending = 1;
        filetest::ReportCatcher reports;
        StartChosenLevel(c.module);
        if (!c.writeOcTree) std::filesystem::remove(root_ + "/LEVELTEST.OCT");
        if (!c.writeOcTree) {
            g_stageSequencer.ClearStage();
            g_stageSequencer.SetCustomName(c.module);
            g_gameState = GS_STAGESTART;
            RunFrames(1);
        }
        EXPECT_TRUE(reports.Contains(c.report));
        EXPECT_EQ(g_gameState, GS_STAGESTART);
        EXPECT_EQ(g_stageSequencer.GetCurrentIndex(), CStageSequencer::kFrontEndRow);
        EXPECT_EQ(g_pGame->loadPending, 0) << "a pending load is dropped";
        // The front end's start tears the half-built level down.
        RunFrames(1);
        EXPECT_EQ(GetLevelModuleHandle(), nullptr);
    }
}

TEST_F(ShellFlowTest, ALevelStartWhoseOcTreesFailLeavesNothingBehindOnceTornDown) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    // The recording device's own lines and the service trace's are not the game's.
    struct DropDeviceTrace : plat::GfxTraceSink {
        void TraceLine(const char*) override {}
    };
    static DropDeviceTrace dropped;
    ASSERT_NE(plat::LastNullDevice(), nullptr);
    plat::LastNullDevice()->SetTraceSink(&dropped);
    ServiceTraceStop();
    // A start of the test module without its octree file fails to the front end, whose stage
    // start tears the half-built level down. The first round warms what lives on.
    const auto failAndTearDown = [this] {
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCustomName("LevelTest.dll");
        g_gameState = GS_STAGESTART;
        RunFrames(1);
        ASSERT_EQ(g_gameState, GS_STAGESTART);
        ASSERT_EQ(g_stageSequencer.GetCurrentIndex(), CStageSequencer::kFrontEndRow);
        RunFrames(1);
        ASSERT_EQ(GetLevelModuleHandle(), nullptr);
    };
    {
        filetest::ReportCatcher reports;
        failAndTearDown();
        EXPECT_TRUE(reports.Contains("Cannot find level OCTREE data"));
    }
    const uint32_t before = MemLiveUnitCount();
    failAndTearDown();
    failAndTearDown();
    EXPECT_EQ(MemLiveUnitCount(), before);
}

TEST_F(ShellFlowTest, PauseMasksKeepTheirClocksAndRepeatedCallsOnlyStoreTheFlag) {
    StartGame();
    struct Case {
        int32_t mask;
        bool gameRuns, realRuns;
    };
    for (const Case c : {Case{1, true, false}, Case{2, false, true}, Case{3, true, true}, Case{0, false, false}}) {
        SCOPED_TRACE(c.mask);
        setGamePaused(1, c.mask);
        EXPECT_EQ(isGamePaused(), 1);
        EXPECT_EQ(g_pGameClock->IsRunning() != 0, c.gameRuns);
        EXPECT_EQ(g_pRealClock->IsRunning() != 0, c.realRuns);
        EXPECT_TRUE(g_pSoundManager->IsPaused());
        setGamePaused(1, 0);  // already paused: nothing but the flag
        EXPECT_EQ(g_pGameClock->IsRunning() != 0, c.gameRuns);
        setGamePaused(0, 0);
        EXPECT_EQ(isGamePaused(), 0);
        EXPECT_TRUE(g_pGameClock->IsRunning());
        EXPECT_TRUE(g_pRealClock->IsRunning());
        EXPECT_FALSE(g_pSoundManager->IsPaused());
    }

    // Mask 4 opens the letterbox unless it was already opening, which the resume then keeps.
    setGamePaused(1, 4);
    EXPECT_EQ(g_pScreenEffects->GetLetterboxState(), CScreenEffects::LETTERBOX_OPENING);
    EXPECT_EQ(g_letterboxKept, 0);
    setGamePaused(0, 0);
    EXPECT_EQ(g_pScreenEffects->GetLetterboxState(), CScreenEffects::LETTERBOX_CLOSING);
    g_pScreenEffects->ToggleLetterbox();
    setGamePaused(1, 4);
    EXPECT_EQ(g_letterboxKept, 1);
    setGamePaused(0, 0);
    EXPECT_EQ(g_pScreenEffects->GetLetterboxState(), CScreenEffects::LETTERBOX_OPENING);
}

TEST_F(ShellFlowTest, WhilePausedRealClockTimersFireAndTheWorldStandsStill) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();

    static int realFired = 0;
    static int gameFired = 0;
    realFired = gameFired = 0;
    TimerRequest real;
    real.callback = [](TimerRecord*) { ++realFired; };
    real.delay = 1;
    real.flags = TF_ONESHOT | TF_REALCLOCK;
    g_pTimerManager->AddTimer(real);
    TimerRequest game = real;
    game.callback = [](TimerRecord*) { ++gameFired; };
    game.flags = TF_ONESHOT;
    g_pTimerManager->AddTimer(game);
    setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
    ASSERT_NE(g_pDynamicsManager, nullptr);
    const uint32_t stepsBefore = g_pDynamicsManager->GetWorldSteps();
    plat::Sleep(5);
    RunFrames(3);
    EXPECT_EQ(realFired, 1);
    EXPECT_EQ(gameFired, 0);
    EXPECT_EQ(g_pDynamicsManager->GetWorldSteps(), stepsBefore) << "no world step while paused";

    // Frame-step: one world frame per space press.
    setGamePaused(0, 0);
    g_frameStep = 1;
    RunFrames(1);  // this frame steps, then the game stands
    const uint32_t stepsStanding = g_pDynamicsManager->GetWorldSteps();
    RunFrames(3);
    EXPECT_EQ(g_pDynamicsManager->GetWorldSteps(), stepsStanding);
    InputHandleMessage(plat::WM_KEYDOWN, 0x20, (plat::LPARAM{0x39} << 16) | 1);
    RunFrames(1);  // the press resumes at the end of its frame
    InputHandleMessage(plat::WM_KEYUP, 0x20, (plat::LPARAM{0x39} << 16) | 1);
    plat::Sleep(5);  // so that the world frame's clock moves: an unchanged clock steps no physics
    RunFrames(1);  // one world frame
    plat::Sleep(5);
    RunFrames(1);
    EXPECT_EQ(g_pDynamicsManager->GetWorldSteps(), stepsStanding + 1);
}

TEST_F(ShellFlowTest, MusicIntensityFollowsTheAlarmAndTheLevelUnlessMuted) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    struct Case {
        int32_t alarm;
        float intensity;
    };
    soldierkit::SoldierKit kit;
    g_localPlayers[0].controlledUnit = kit.Soldier(0);
    // The level's monitor in an alarm that no unit hunts the player in (no unit has him as its
    // target, and no behaviour chases yet).
    alarmmonitor::ScopedAlarm alarm(0, 1, 0.5f);
    for (const Case c : {Case{0, 1.0f}, Case{1, 3.5f}}) {
        alarm.Set(c.alarm, 1, 0.5f);
        updateMusicIntensity();
        EXPECT_FLOAT_EQ(g_pSoundManager->GetMusicIntensity().Get(), c.intensity);
    }
    EXPECT_EQ(ReadModuleBlock().lastEvent, 37) << "the level was asked about the player";
    g_scriptMusicMute = 1;
    alarm.Set(0, 1, 0.5f);
    updateMusicIntensity();
    EXPECT_FLOAT_EQ(g_pSoundManager->GetMusicIntensity().Get(), 3.5f) << "a muted script leaves it";
    g_scriptMusicMute = 0;
    g_localPlayers[0].controlledUnit = nullptr;
}

TEST_F(ShellFlowTest, APlayerOutOfPlayShowsTheMissionStateOnce) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    soldierkit::SoldierKit kit;
    g_localPlayers[0].controlledUnit = kit.Soldier(0, 0.0f);
    RunFrames(1);
    EXPECT_EQ(g_pMission->state, 0) << "the death wait has not run out: another soldier may take over";
    // The wait ran out with nobody to take over: he is out of play.
    g_localPlayers[0].deathTimer = 1;
    ServiceTraceStart();
    RunFrames(3);
    EXPECT_EQ(g_pMission->state, 1);
    int shown = 0;
    for (const std::string& line : ServiceTraceLines()) shown += line == "ShowMissionStateScreen";
    EXPECT_EQ(shown, 1);
    g_localPlayers[0].deathTimer = 0;
    g_localPlayers[0].controlledUnit = nullptr;
}

TEST_F(ShellFlowTest, TheOutcomeTimerPausesTheGameAndFadesTheSound) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    g_outcomeTimer = 0;
    plat::Sleep(2);
    RunFrames(2);
    EXPECT_EQ(isGamePaused(), 1);
    EXPECT_FALSE(g_pGameClock->IsRunning());
    EXPECT_TRUE(g_pRealClock->IsRunning());
    EXPECT_EQ(g_outcomeTimer, kOutcomeTimerNone);
    EXPECT_EQ(g_pSoundManager->GetMasterFadeMode(), 5);
}

TEST_F(ShellFlowTest, ATimedRunWhoseTimeIsUpTellsTheLevelEveryFrame) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    g_stageSequencer.SetCampaignComplete(1);
    g_stageSequencer.SetTimedMode(1);
    g_stageSequencer.ResetStageTimer();  // no row: 600 seconds
    // Each frame jumps the game clock on by more than the whole limit; the timer's first frame
    // only takes the time.
    const int64_t second = g_pGameClock->GetFrequency();
    for (int frame = 0; frame < 10 && g_stageSequencer.GetTimerState() != 0; ++frame) {
        g_pGameClock->SetAccumulatedTicks(g_pGameClock->GetAccumulatedTicks() + second * 700);
        RunFrames(1);
    }
    ASSERT_EQ(g_stageSequencer.GetTimerState(), 0);
    const ModuleBlock before = ReadModuleBlock();
    RunFrames(4);
    const ModuleBlock after = ReadModuleBlock();
    EXPECT_EQ(after.events - before.events, 4);
    EXPECT_EQ(after.lastEvent, 60);
    g_stageSequencer.SetCampaignComplete(0);
    g_stageSequencer.SetTimedMode(0);
}

TEST_F(ShellFlowTest, ANearMissSoundsForTheFirstLivingPlayerAShooterOfAnotherSideMissed) {
    StartGame();
    // Three soldiers: players 0 and 1 on side 0 (player 0's head far away), an enemy on side 1.
    soldierkit::SoldierKit kit;
    CHLOGrunt* const player0 = kit.Soldier(0, 100.0f, 100, FVEC3{5000.0f, 0.0f, 0.0f});
    const CHLO* player1 = kit.Soldier(0, 100.0f, 100, FVEC3{0.0f, 100.0f, 0.0f});
    const CHLO* enemy = kit.Soldier(1);
    g_localPlayers[1].controlledUnit = const_cast<CHLO*>(player1);
    g_localPlayers[0].controlledUnit = player0;
    TestProjectilePool pool;
    CProjectile* shot = pool.FireBlank();
    ASSERT_NE(shot, nullptr);
    ServiceTraceStart();
    struct Case {
        const char* what;
        int32_t player0Active;
        const CHLO* shooter;
        uint32_t flags;
        float passAt;     // the shot's distance from player 1's head (player 0's is far away)
        bool oddFrame;
        bool sounds;
    };
    const Case cases[] = {
        {"an enemy's shot within 100", 1, enemy, 0x10, 90.0f, true, true},
        {"beyond 100", 1, enemy, 0x10, 110.0f, true, false},
        {"on an even frame", 1, enemy, 0x10, 90.0f, false, false},
        {"a friend's shot", 1, player0, 0x10, 90.0f, true, false},
        {"the player's own shot", 1, player1, 0x10, 90.0f, true, false},
        {"without the near-miss flag", 1, enemy, 0x00, 90.0f, true, false},
        {"a shot with no shooter", 1, nullptr, 0x10, 90.0f, true, false},
        {"the first player dead", 0, enemy, 0x10, 90.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player0->Life = c.player0Active != 0 ? 100.0f : 0.0f;
        // The shot's last step crosses x = 0 at the given height above the head.
        shot->previousPosition = FVEC3{-300.0f, 100.0f + c.passAt, 0.0f};
        shot->position = FVEC3{300.0f, 100.0f + c.passAt, 0.0f};
        shot->shooter = const_cast<CHLO*>(c.shooter);
        shot->flags = c.flags;
        if (((g_pGameClock->GetFrameCounter() & 1u) != 0) != c.oddFrame) g_pGameClock->Tick();
        const FVEC3* at = playNearMissSound();
        ASSERT_EQ(at != nullptr, c.sounds);
        if (at) {
            EXPECT_FLOAT_EQ(at->x, 300.0f) << "the sound plays where the shot is";
        }
    }
    g_localPlayers[0].controlledUnit = nullptr;
    g_localPlayers[1].controlledUnit = nullptr;
}

TEST_F(ShellFlowTest, TheFreeLookTurnsByTheFramesMouseMovement) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", testLevelFolder());
    StartGame();
    StartChosenLevel("LevelTest.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pViewportCameras[0], nullptr);
    g_pViewportCameras[0]->SetMode(kFreeLookCameraMode);
    g_pRenderCamera->fovDegrees = 60.0f;
    // The scripted mouse moves by (10, 5) before the frame reads it.
    plat::input::ScriptMouseMove(10, 5);
    ServiceTraceStart();
    RunFrames(1);
    bool looked = false;
    for (const std::string& line : ServiceTraceLines()) {
        looked |= line == "FreeLook 0 2.000 -1.000";
    }
    EXPECT_TRUE(looked) << "the mouse's 10, 5 turn the look by 2, -1 at a field of view of 60";
    const FVEC3 turned = g_pCameraManager->GetCameraAngles(g_pViewportCameras[0]->camera);
    RunFrames(1);
    const FVEC3 still = g_pCameraManager->GetCameraAngles(g_pViewportCameras[0]->camera);
    EXPECT_FLOAT_EQ(still.y, turned.y) << "without mouse movement the free camera keeps its yaw";
}

TEST_F(ShellFlowTest, ALevelShutDownWithNothingLoadedStillEmptiesAndKeepsTheWorldWhenAsked) {
    StartGame();
    ServiceTraceStart();
    levelShutDown();
    EXPECT_EQ(GetLevelModuleHandle(), nullptr);
    EXPECT_GE(ServiceTraceFind("CHLOManager::Purge"), 0);
    EXPECT_GE(ServiceTraceFind("CRouter::Free"), 0);
    EXPECT_EQ(g_viewportLayout.applyPending, 1);
    EXPECT_FLOAT_EQ(g_viewportLayout.records[0].height, 1.0f);

    // Keep-world: the routes, the sound banks and the strings survive.
    g_pLevelMusicBank = g_pSoundManager->interfaceBank;
    g_pMission->levelRestarted = 1;
    ServiceTraceStart();
    levelShutDown();
    EXPECT_EQ(ServiceTraceFind("CRouter::Free"), -1);
    EXPECT_EQ(g_pLevelMusicBank, g_pSoundManager->interfaceBank);
    g_pMission->levelRestarted = 0;
    g_pLevelMusicBank = nullptr;
}

// ---- Frame drawing ---------------------------------------------------------------------------

TEST_F(ShellFlowTest, RenderingOffDrawsOnlyTheClearTheBlinkingLineAndThePointer) {
    StartGame();
    g_pointerShown = 1;
    ServiceTraceStart();
    ClearDebugText();
    renderFrame(0);
    EXPECT_EQ(ServiceTraceFind("RenderViewportWorld"), -1);
    EXPECT_EQ(ServiceTraceFind("DrawTexts"), -1);
    EXPECT_GE(ServiceTraceFind("DrawPointer"), 0);
    const bool firstHalf = g_pGameClock->GetMilliseconds() % 1000 < 500;
    EXPECT_STREQ(GetDebugText(), firstHalf ? "Rendering OFF...\n" : "\n");
    g_pointerShown = 0;
}

TEST_F(ShellFlowTest, AFrameDrawsEachViewportThenTheScreenLayersInOrder) {
    StartGame();
    InitialiseViewportCameras();
    g_pViewportCameras[0]->SetMode(PLAYER_CAMERA_HEAD);
    ServiceTraceStart();
    renderFrame(1);
    // From the player's eyes the body is hidden around that viewport's world only.
    const int hide = ServiceTraceFind("HidePlayerInstance 0");
    const int world = ServiceTraceFind("RenderViewportWorld 0");
    const int show = ServiceTraceFind("ShowPlayerInstance 0");
    EXPECT_LT(hide, world);
    EXPECT_LT(world, show);
    EXPECT_GE(hide, 0);
    EXPECT_LT(ServiceTraceFind("ScreenProjection 60 8 6400"), ServiceTraceFind("DrawTexts"));
    EXPECT_GT(ServiceTraceFind("FrameEffects"), world);

    // The body's states after the frame are the ones it had before, whatever they were.
    soldierkit::SoldierKit kit;
    CHLO* const player = kit.Soldier(0);
    CEnvInstance& body = *player->Instance;
    CHLO* const levelsPlayer = g_localPlayers[0].controlledUnit;
    g_localPlayers[0].controlledUnit = player;
    const uint32_t stateFlags[] = {0u, INSTF_NOCOLLIDE, INSTF_DISABLED, INSTF_NOCOLLIDE | INSTF_DISABLED};
    for (const uint32_t before : stateFlags) {
        body.flags = before;
        renderFrame(1);
        EXPECT_EQ(body.flags & (INSTF_NOCOLLIDE | INSTF_DISABLED), before);
    }
    g_localPlayers[0].controlledUnit = levelsPlayer;

    // Paused: no tracers, emitters or particles.
    setGamePaused(1, 0);
    ServiceTraceStart();
    renderFrame(1);
    EXPECT_EQ(ServiceTraceFind("FrameEffects"), -1);
    EXPECT_GE(ServiceTraceFind("DrawTexts"), 0);
}

// Answers player 0's first active soldier; nothing else of the world.
class ViewportCameraSoldierLinks : public CGameLinks {
public:
    CHLO* soldier = nullptr;
    CHLO* FirstActiveSoldier(int32_t player) const override { return player == 0 ? soldier : nullptr; }
};

// Splits the screen into a left and a right viewport.
void splitScreenInTwoForCameraTests() {
    ViewportSplit halves[3];
    halves[0] = ViewportSplit{1, 0.0f, 0.0f, 0.5f, 1.0f};
    halves[1] = ViewportSplit{1, 0.5f, 0.0f, 0.5f, 1.0f};
    g_pRenderDevice->SplitViewports(halves);
}

TEST_F(ShellFlowTest, AFirstPersonCameraHidesThePlayersBodyForItsOwnViewportOnly) {
    StartGame();
    splitScreenInTwoForCameraTests();
    InitialiseViewportCameras();
    ASSERT_NE(g_pViewportCameras[1], nullptr);
    soldierkit::SoldierKit kit;
    CHLO* const players[2] = {kit.Soldier(0), kit.Soldier(0)};
    CEnvInstance* const bodies[2] = {players[0]->Instance, players[1]->Instance};
    for (int v = 0; v < 2; ++v) g_localPlayers[v].controlledUnit = players[v];

    // Each eye mode in turn on one viewport while the other follows the player.
    struct Case {
        int32_t modes[2];
        int32_t hidden;  // the viewport whose body is hidden, -1 none
    };
    const Case cases[] = {
        {{PLAYER_CAMERA_FOLLOW, PLAYER_CAMERA_HEAD}, 1},
        {{PLAYER_CAMERA_KEYHOLE, PLAYER_CAMERA_FOLLOW}, 0},
        {{PLAYER_CAMERA_FREE, PLAYER_CAMERA_FOLLOW}, -1},
    };
    for (const Case& c : cases) {
        for (int v = 0; v < 2; ++v) g_pViewportCameras[v]->SetMode(c.modes[v]);
        bodies[0]->flags = 0;
        bodies[1]->flags = INSTF_NOCOLLIDE;
        ServiceTraceStart();
        renderFrame(1);
        for (int v = 0; v < 2; ++v) {
            const std::string hide = "HidePlayerInstance " + std::to_string(v);
            EXPECT_EQ(ServiceTraceFind(hide.c_str()) >= 0, v == c.hidden) << "viewport " << v << " mode " << c.modes[v];
        }
        if (c.hidden >= 0) {
            const std::string world = "RenderViewportWorld " + std::to_string(c.hidden);
            const std::string show = "ShowPlayerInstance " + std::to_string(c.hidden);
            const std::string hide = "HidePlayerInstance " + std::to_string(c.hidden);
            EXPECT_LT(ServiceTraceFind(hide.c_str()), ServiceTraceFind(world.c_str()));
            EXPECT_LT(ServiceTraceFind(world.c_str()), ServiceTraceFind(show.c_str()));
        }
        EXPECT_EQ(bodies[0]->flags & (INSTF_NOCOLLIDE | INSTF_DISABLED), 0u) << "restored as it was";
        EXPECT_EQ(bodies[1]->flags & (INSTF_NOCOLLIDE | INSTF_DISABLED), uint32_t{INSTF_NOCOLLIDE});
    }
    for (int v = 0; v < 2; ++v) g_localPlayers[v].controlledUnit = nullptr;
}

TEST_F(ShellFlowTest, TheRouteDisplayDrawsTheMarkersIntoEachViewportsWorldOnlyWhileOn) {
    StartGame();
    splitScreenInTwoForCameraTests();
    for (const int32_t on : {0, 1}) {
        if (KeyMapRouteMarkersOn() != on) FindKeyAction("route_markers")();
        ServiceTraceStart();
        renderFrame(1);
        const int first = ServiceTraceFind("CMarkerManager::Draw 0");
        const int second = ServiceTraceFind("CMarkerManager::Draw 1");
        EXPECT_EQ(first >= 0, on == 1);
        EXPECT_EQ(second >= 0, on == 1);
        if (on) {
            EXPECT_LT(ServiceTraceFind("RenderViewportWorld 0"), first);
            EXPECT_LT(first, ServiceTraceFind("RenderViewportWorld 1"));
            EXPECT_LT(ServiceTraceFind("RenderViewportWorld 1"), second);
            EXPECT_LT(second, ServiceTraceFind("DrawTexts")) << "drawn with the world, not over the texts";
        }
    }
}

TEST_F(ShellFlowTest, ViewportCamerasStartOnTheLevelsCamerasAndFollowEachPlayersUnit) {
    StartGame();
    splitScreenInTwoForCameraTests();
    ServiceTraceStop();  // the memory check counts the cameras alone
    ViewportCameraSoldierLinks links;
    SetGameLinks(&links);
    // Real soldiers: the cameras read what they follow.
    std::unique_ptr<CHLO> soldierObject(CHLOGrunt::MakeBare(0, 40, 100.0f));
    std::unique_ptr<CHLO> secondObject(CHLOGrunt::MakeBare(0, 80, 100.0f));
    CHLO* const soldier = soldierObject.get();
    CHLO* const secondUnit = secondObject.get();

    // With a soldier for player 0 and a unit for a counted player 1, both cameras follow; with
    // player 1 not counted, or no soldier at all, the cameras keep their first mode and no target.
    struct Case {
        CHLO* soldier;
        int32_t playerCount;
        CHLO* expectedTargets[2];
    };
    const Case cases[] = {
        {soldier, 2, {soldier, secondUnit}},
        {soldier, 1, {soldier, nullptr}},
        {nullptr, 2, {nullptr, secondUnit}},
    };
    for (const Case& c : cases) {
        links.soldier = c.soldier;
        g_localPlayerCount = c.playerCount;
        g_localPlayers[0].controlledUnit = reinterpret_cast<CHLO*>(uintptr_t{0x99});  // replaced
        g_localPlayers[1].controlledUnit = secondUnit;
        const uint32_t before = MemLiveUnitCount();
        InitialiseViewportCameras();
        InitialiseViewportCameras();  // again without a shut-down: the first cameras are freed
        EXPECT_EQ(g_localPlayers[0].controlledUnit, c.soldier) << "player 0 plays the first active soldier";
        EXPECT_EQ(g_localPlayers[0].camera, g_pViewportCameras[0]);
        for (int v = 0; v < 2; ++v) {
            const CPlayerCamera* const camera = g_pViewportCameras[v];
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->viewport, v);
            EXPECT_EQ(camera->camera, GetViewportCameraId(v));
            EXPECT_EQ(camera->target, c.expectedTargets[v]);
            const bool follows = c.expectedTargets[v] != nullptr;
            EXPECT_EQ(camera->mode, follows ? PLAYER_CAMERA_FOLLOW : 1) << "viewport " << v;
            EXPECT_EQ(camera->previousMode, 1);
            EXPECT_EQ(camera->anchorJoint, follows ? 17 : 0);
            EXPECT_EQ(camera->headFrame, 1);
            EXPECT_EQ(GetViewportCamera(v), camera);
        }
        EXPECT_EQ(g_pViewportCameras[2], nullptr);
        EXPECT_EQ(GetViewportCamera(2), nullptr);
        EXPECT_EQ(GetViewportCamera(-1), nullptr);
        EXPECT_EQ(GetViewportCamera(kViewportCameraCount), nullptr);

        DeleteViewportCameras();
        EXPECT_EQ(MemLiveUnitCount(), before) << "no camera outlives the table";
        EXPECT_EQ(g_pViewportCameras[0], nullptr);
        EXPECT_EQ(g_localPlayers[0].camera, nullptr);
        EXPECT_EQ(GetViewportCamera(0), nullptr);
    }
    g_localPlayers[1].controlledUnit = nullptr;
    g_localPlayers[0].controlledUnit = nullptr;
    g_localPlayerCount = 1;
    SetGameLinks(nullptr);
}

TEST_F(ShellFlowTest, EachFrameCountsTheOverlaysDownInGameTimeAndAPausedGameHoldsThem) {
    StartGame();
    g_overlaySpriteList.Clear();
    g_pGameClock->Reset();  // a 1/60 s frame
    const float rect[4] = {0.25f, 0.75f, 0.9f, 1.0f};
    OverlaySpriteAdd(3, rect, 1.0f);
    OverlaySpriteAdd(4, rect, 0.0f);
    renderFrame(1);
    EXPECT_FLOAT_EQ(g_overlaySpriteList.Entry(0).timeLeft, 1.0f - g_pGameClock->GetFrameTime());
    EXPECT_EQ(g_overlaySpriteList.Entry(1).sprite, -1) << "no time left after a running frame";

    setGamePaused(1, 0);
    const float held = g_overlaySpriteList.Entry(0).timeLeft;
    OverlaySpriteAdd(5, rect, 0.0f);
    renderFrame(1);
    EXPECT_FLOAT_EQ(g_overlaySpriteList.Entry(0).timeLeft, held);
    EXPECT_EQ(g_overlaySpriteList.Entry(1).sprite, 5) << "a paused frame frees nothing";
    g_overlaySpriteList.Clear();
}

TEST_F(ShellFlowTest, ThePointerPutsBackDepthFilteringAndBlending) {
    StartGame();
    g_pointerShown = 1;
    g_pRenderDevice->SetZEnable(1);
    g_pRenderDevice->SetAlphaBlend(0);
    g_pRenderDevice->SetBilinearFiltering(0);
    drawSoftwarePointer();
    EXPECT_EQ(g_pRenderDevice->GetState(plat::RS_ZENABLE), 1u);
    EXPECT_EQ(g_pRenderDevice->GetState(plat::RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(g_pRenderDevice->SetBilinearFiltering(0), 0);
    EXPECT_EQ(g_pEffectSprites->GetColour(), 0xFFFFFFFFu);
    g_pointerShown = 0;
}

TEST_F(ShellFlowTest, AmbientParticlesRiseNearThePlayerExceptOnStagesThatForbidThem) {
    StartGame();
    // The ring's slots come with a level's heaps, which this test does not load.
    ASSERT_TRUE(g_pParticleManager->Allocate(g_pGlobalHeap));
    MEM_OWNER("ShellFlowTest", "Ambient");
    CEnvObject* tree = new CEnvObject;
    tree->Init(nullptr);
    tree->objectFlags |= 0x200;
    tree->objectBounds.sphere.radius = 400.0f;
    CEnvInstance* instance = g_pEnvironment->CreateInstance("Tree", tree, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    ASSERT_NE(instance, nullptr);
    soldierkit::SoldierKit kit;
    CHLOGrunt* const player = kit.Soldier(0);
    g_localPlayers[0].controlledUnit = player;
    g_gameState = GS_INGAME;

    struct Case {
        int32_t row;  // the current stage
        float playerX;
        bool spawns;
    };
    // Row 38 has the flag 0x0002; row 13 has not.
    for (const Case c : {Case{38, 0.0f, false}, Case{13, 5000.0f, false}, Case{13, 100.0f, true}}) {
        SCOPED_TRACE(c.row);
        g_stageSequencer.SetStage(c.row, false);
        ASSERT_EQ(g_stageSequencer.GetCurrentIndex(), c.row);
        g_stageSequencer.SetRequest(SR_NONE);
        player->Instance->SetPosition(FVEC3{c.playerX, 0.0f, 0.0f}, 1);
        g_pParticleManager->Reset();
        RunFrames(8);
        EXPECT_EQ(g_pParticleManager->GetLiveCount() > 0, c.spawns);
    }
    g_localPlayers[0].controlledUnit = nullptr;
    instance->object = nullptr;
    delete tree;
}

TEST_F(ShellFlowTest, FlaggedInstancesGetRepellersTreesWithARadius) {
    StartGame();
    MEM_OWNER("ShellFlowTest", "Repellers");
    CEnvObject* tree = new CEnvObject;
    tree->Init(nullptr);
    tree->SetName("tree_02a");
    CEnvObject* rock = new CEnvObject;
    rock->Init(nullptr);
    rock->SetName("ROCK");
    CEnvInstance* a = g_pEnvironment->CreateInstance("A", tree, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    CEnvInstance* b = g_pEnvironment->CreateInstance("B", rock, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    CEnvInstance* c = g_pEnvironment->CreateInstance("C", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    CEnvInstance* d = g_pEnvironment->CreateInstance("D", tree, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    for (CEnvInstance* flagged : {a, b, c}) flagged->flags |= 0x80000;
    ASSERT_NE(g_pRepellerManager, nullptr);
    g_pRepellerManager->Clear();
    addLevelRepellers();
    int trees = 0, points = 0;
    for (int32_t i = 0; i < g_pRepellerManager->GetCount(); ++i) {
        const Repeller* repeller = g_pRepellerManager->Get(i);
        trees += repeller->radius == 1.5f * 150.0f;  // the manager keeps 1.5 x the size given
        points += repeller->radius == 0.0f;
    }
    EXPECT_EQ(trees, 1) << "the unflagged tree gets none";
    EXPECT_EQ(points, 2);
    g_pRepellerManager->Clear();
    for (CEnvInstance* instance : {a, b, d}) instance->object = nullptr;
    delete tree;
    delete rock;
}

// ---- Game data tables ------------------------------------------------------------------------

TEST_F(ShellFlowTest, DataTablesSkipMissingFilesAndStopAtAFailingReader) {
    StartGame();
    // Rows the loaders refuse are reported and their tables still load; Props.txt is absent.
    for (const char* name : {"Uniform.txt", "Inven.txt", "HStat.txt"}) writeText(root_ + "/" + name, "x\n");
    const std::string weapons =
        statstest::TableText(statstest::Defaults("Weaps.txt") + "record\n  name FIST\n  weaponClass FIST\n");
    writeText(root_ + "/Weaps.txt", weapons);
    const size_t heapUsed = g_pGlobalHeap->Used();
    filetest::ReportCatcher reports;
    ServiceTraceStart();
    EXPECT_EQ(loadGameDataTables(), 1) << "Props.txt is absent";
    EXPECT_GE(ServiceTraceFind("GameDataTable Inven.txt"), 0);
    EXPECT_EQ(ServiceTraceFind("GameDataTable Props.txt"), -1);
    EXPECT_TRUE(reports.Contains("Inven.txt line 1: the row stops before column 2"));
    EXPECT_EQ(g_propulsionStats.records, nullptr);
    ASSERT_NE(g_fistStat, nullptr);
    EXPECT_STREQ(g_fistStat->name, "FIST");
    EXPECT_EQ(g_pGlobalHeap->Used(), heapUsed);
    EXPECT_EQ(g_pGlobalHeap->MarkCount(), 0);

    // A loader that fails ends the load before the next table.
    statsShutDown();
    writeText(root_ + "/Weaps.txt", "W,1\n");
    ServiceTraceStart();
    EXPECT_EQ(loadGameDataTables(), 0);
    EXPECT_STREQ(GetFailedGameDataTable(), "Weaps.txt");
    EXPECT_EQ(ServiceTraceFind("GameDataTable Inven.txt"), -1) << "the load stops before Inven.txt";
    EXPECT_EQ(g_itemStats.records, nullptr);
    EXPECT_TRUE(reports.Contains("FIST stat has not been loaded"));
    EXPECT_TRUE(reports.Contains("Weaps.txt: loadWeaponStats failed"));
    EXPECT_EQ(g_pGlobalHeap->MarkCount(), 0);
    EXPECT_EQ(g_pGlobalHeap->Used(), heapUsed);

    // A table larger than the whole heap is reported and skipped.
    writeText(root_ + "/Weaps.txt", weapons);
    writeText(root_ + "/Faces.txt", std::string(1100000, 'f'));
    EXPECT_EQ(loadGameDataTables(), 1);
    EXPECT_TRUE(reports.Contains("Faces.txt"));
    statsShutDown();
}

TEST_F(ShellFlowTest, TheModelNameJoinsTheUnitsBodyAndItsFirstKnownUniform) {
    const std::string folder = root_ + "/stats";
    statstest::WriteFolder(folder, R"(
table Faces.txt
record
  faceName FaceA
  bodyName Body
record
  faceName FaceB
  bodyName Slim
table Uniform.txt
record
  UniformTypeName Guard
  MeshName GuardMesh
  TextureName Guard
  HatName -1
  uniformClass 0
record
  UniformTypeName VEST
  MeshName VestMesh
  TextureName Vest
  HatName -1
  uniformClass 0
)" + statstest::Defaults("Inven.txt") + R"(record
  name Badge
  type UNIFORM
  altModelName missing
record
  name Kevlar
  type UNIFORM
  altModelName vest
record
  name Medal
  type MEDI KIT
  altModelName guard
)" + statstest::Defaults("Units.txt") + R"(record
  name Soldier
  characterType SOLDIER
  experienceLevel Guard
  soundBank Guard
  unitAIType Guard
record
  name Clerk
  characterType CIVILIAN
  experienceLevel Rookie
  soundBank Civilian
  unitAIType -1
  face FaceB
table UnitWpns.txt
record
  unit Soldier
  item Pistol
  type WEAPON
  count 1
record
  unit Soldier
  item Kevlar
  type UNIFORM
  count 1
table HSkills.txt
)");
    const statsdump::LoadResult load = statsdump::LoadFolder(folder);
    ASSERT_EQ(load.failedTable, "");
    struct Case {
        const char* stat;
        int32_t type;
        const char* face;
        std::vector<const char*> items;
        const char* model;  // null: none
    };
    const Case cases[] = {
        // The first item's uniform is unknown (reported), the second's is used.
        {"Soldier", 1, "FaceB", {"Badge", "Kevlar"}, "Slim_VestMesh"},
        // An unknown face takes the human's own; an item that is no uniform passes, and the
        // human's own items give the uniform (its pistol first, which is no uniform either).
        {"Soldier", 1, "NOPE", {"Medal", "Pistol"}, "Body_VestMesh"},
        {"GuardDog", 23, "FaceA", {}, nullptr},
        {"Nobody", 1, "FaceA", {}, nullptr},
        // A human without a uniform has no body mesh: the reader keeps the record's own model.
        {"Clerk", 1, "", {}, nullptr},
    };
    filetest::ReportCatcher reports;
    for (const Case& c : cases) {
        UnitCreationRecord record;
        std::snprintf(record.statName, sizeof record.statName, "%s", c.stat);
        record.statType = c.type;
        std::snprintf(record.uniform, sizeof record.uniform, "%s", c.face);
        for (size_t i = 0; i < c.items.size(); ++i) {
            std::snprintf(record.items[i], sizeof record.items[i], "%s", c.items[i]);
        }
        const char* model = StatModelCallback(&record);
        if (c.model) {
            EXPECT_STREQ(model, c.model) << c.stat;
        } else {
            EXPECT_EQ(model, nullptr) << c.stat;
        }
    }
    EXPECT_TRUE(reports.Contains("MISSING"));

    // A stat name that fills its field without an end mark is read within the field.
    UnitCreationRecord full;
    std::memset(full.statName, 'S', sizeof full.statName);
    full.statType = 1;
    EXPECT_EQ(StatModelCallback(&full), nullptr);
    statsShutDown();
}

TEST_F(ShellFlowTest, PromptRequestsSetTheirKindAndState) {
    requestSavePrompt();
    EXPECT_EQ(g_saveLoadPrompt.mode, 1);
    EXPECT_EQ(g_saveLoadPrompt.state, 1);
    requestLoadPrompt();
    EXPECT_EQ(g_saveLoadPrompt.mode, 2);
    EXPECT_EQ(g_saveLoadPrompt.state, 12);
    g_saveLoadPrompt.Reset();
}

// Saved in a level and loaded back from the front end: the save prompt writes the file into the
// save folder and counts it; on the title the load prompt reads it, and the level starts again
// from it, its module getting its block back and event 77. The saved-games list's rows are not
// written yet, so the test makes the choices its new-save row and a listed save would make, and
// the question's Yes.
TEST_F(ShellFlowTest, ASaveMadeInALevelIsLoadedBackFromTheFrontEnd) {
    // The test module stands in as LevelA, the campaign's first level: a save names its stage,
    // which the load finds in the stage table.
    const std::string levels = root_ + "/levels";
    std::filesystem::create_directories(levels);
    std::filesystem::copy_file(testLevelFolder() + "/LevelTest.so", levels + "/LevelA.so");
    filetest::WriteBytes(root_ + "/LEVELA.OCT", {0, 0, 0, 0});
    ostest::ScopedEnv levelFolder("OSTWICK_LEVELS", levels);
    StartGame();
    g_stageSequencer.ClearStage();
    ASSERT_TRUE(g_stageSequencer.FindStageByName("LevelA.dll", false));
    g_gameState = GS_STAGESTART;
    plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
    RunFrames(1);
    TakeMessage(plat::WM_CLOSE);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(10);
    const int32_t saves = g_pMission->saveCount;
    g_saveLoadPrompt.Begin(1);
    RunFrames(3);
    ASSERT_EQ(g_saveLoadPrompt.state, 3) << "the saved games are shown";
    ASSERT_TRUE(g_saveLoadPrompt.ChooseNewSave());
    g_saveLoadPrompt.SetState(4);
    RunFrames(3);
    ASSERT_EQ(g_saveLoadPrompt.state, 9) << "the save's name is asked";
    ASSERT_TRUE(g_saveLoadPrompt.ConfirmName(u"Walk"));
    int32_t savedUpdates = -1;
    for (int i = 0; i < 5 && savedUpdates < 0; ++i) {
        RunFrames(1);
        if (g_saveLoadPrompt.savedFlag) savedUpdates = ReadModuleBlock().updates;
    }
    RunFrames(2);
    EXPECT_EQ(g_saveLoadPrompt.state, 0);
    const std::string file = std::string(getSaveFolder()) + "/Walk.sav";
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(g_pMission->saveCount, saves + 1);
    RunFrames(20);
    ASSERT_GT(ReadModuleBlock().updates, savedUpdates + 10) << "the level ran on after the save";

    // Quit to the title, then Load game: the listed save, and Yes to the question.
    g_stageSequencer.GoToFrontEnd();
    RunFrames(5);
    ASSERT_TRUE(g_stageSequencer.IsFrontEnd());
    EXPECT_EQ(GetLevelModuleHandle(), nullptr);
    g_saveLoadPrompt.Begin(2);
    RunFrames(3);
    ASSERT_EQ(g_saveLoadPrompt.state, 14) << "the saved games are shown";
    ASSERT_TRUE(g_saveLoadPrompt.ChooseListedSave(file.c_str()));
    g_saveLoadPrompt.SetState(15);
    RunFrames(3);
    ASSERT_EQ(g_saveLoadPrompt.state, 17) << "the load is asked";
    g_saveLoadPrompt.SetState(18);
    for (int i = 0; i < 20 && g_gameState != GS_INGAME; ++i) RunFrames(1);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    const ModuleBlock restored = ReadModuleBlock();
    EXPECT_NEAR(restored.updates, savedUpdates, 1) << "the module's block as it was saved";
    EXPECT_EQ(restored.lastEvent, 77);
    EXPECT_EQ(g_pMission->saveCount, saves + 1);
}

}  // namespace
