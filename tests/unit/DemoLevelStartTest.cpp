// The level start on the demo world: the demo level's module ("Demo.dll") asks for "Demo.env", and
// the level start reads it with its models and render-effects files, loads "DEMO.OCT" for every
// zone and runs in-game frames, headless, from a copy of the demo level's files.
#include <gtest/gtest.h>

#include "Core/Catalogue.h"
#include "Core/Clock.h"
#include "Core/CommandSwitch.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "Core/MatrixStack.h"
#include "Core/EventLog.h"
#include "objects/Boid.h"
#include "objects/HLOGrunt.h"
#include "player/script/GameFuncRows.h"
#include "player/script/ScriptRows.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/ColourizeSkin.h"
#include "media/anim/SimpleAnim.h"
#include "render/DecalManager.h"
#include "render/Lights.h"
#include "render/RenderCamera.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "render/RenderDevice.h"
#include "world/BlastManager.h"
#include "world/EmitterManager.h"
#include "world/SwitchManager.h"
#include "media/anim/TmKeyAnim.h"
#include "shell/screens/Notebook.h"
#include "world/EnvObject.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "shell/GameSystem.h"
#include "shell/LevelEnvironment.h"
#include "world/RenderEffectsRead.h"
#include "Core/ServiceTrace.h"
#include "shell/Kelm.h"
#include "player/script/ScriptLevelState.h"
#include "media/anim/AnimManager.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/cutscene/EMovie.h"
#include "media/cutscene/EMovieManager.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "tests/support/RecordingScriptOperations.h"
#include "player/ScriptOperations.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "platform/gfx/NullGfxDevice.h"
#include "player/camera/KeyMap.h"
#include "render/RenderDevice.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "platform/os/Os.h"
#include "media/sound/Sound.h"
#include "player/script/LevelModule.h"
#include "player/script/ScriptRows.h"
#include "shell/InGameFrame.h"
#include "shell/Mission.h"
#include "shell/gui/GUI.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/HUDMessages.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "world/Sky.h"
#include "world/Weather.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/TextItems.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/EnvInstance.h"
#include "world/HitInfo.h"
#include "world/Environment.h"
#include "world/Zone.h"
#include "tools/owenv/WorldProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace demolevelstarttest {

using demolevelfiles::LevelFolder;

class DemoLevelStartTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    // One test counts the frame's drawing calls in the device's record.
    bool ReadsGraphicsTrace() const override { return true; }
    static void RunFrames(int count) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < count; ++i) {
            gameFrame();
            InputAgeStates();
        }
        testing::internal::GetCapturedStderr();
    }
    static void RunSteppedFrames(int count, uint32_t stepMs) { demolevelfiles::RunSteppedFrames(count, stepMs); }
    // Stepped frames whose time the sound device hears too (the platform's counter moves with the
    // clocks), so that lines end and speech queues move on.
    static void RunSoundingFrames(int count, uint32_t stepMs) {
        for (int i = 0; i < count; ++i) {
            for (uint32_t t = 0; t < stepMs; t += 1000 / plat::kFixedStepsPerSecond) plat::StepFixedTime();
            demolevelfiles::RunSteppedFrames(1, stepMs);
        }
    }
    // The game started and the level module named started from no stage, as the chooser does.
    void StartChosenLevel(const char* name, Intro intro = Intro::Skipped) {
        StartGame();
        StartNamedLevel(name, 0, intro);
    }
};

TEST_F(DemoLevelStartTest, TheLevelStartReadsTheDemoWorldAndItsOctrees) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", LevelFolder());
    StartChosenLevel("Demo.dll");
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
    // Solid from the level's first frame: a ray through the doorways stops at room B's door (a
    // game object), and one beside it at room B's far wall.
    _HITINFO* hit = nullptr;
    EXPECT_EQ(g_pEnvironment->CastRay(g_pEnvironment->FindInstance("RoomA"), FVEC3{0, 50, -2600}, FVEC3{0, 50, -900},
                                      0, nullptr, &hit, nullptr),
              0);
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(hit->instance, nullptr);
    ASSERT_NE(hit->instance->owner, nullptr);
    EXPECT_EQ(hit->instance->owner->ScriptNameHash, CalcHashNoCase("DoorB"));
    EXPECT_EQ(hit->owner, hit->instance->owner);
    EXPECT_EQ(g_pEnvironment->CastRay(g_pEnvironment->FindInstance("RoomB"), FVEC3{-150, 150, -1300},
                                      FVEC3{-150, 150, -900}, 0, nullptr, &hit, nullptr),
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

    // Every soldier's figure carries its skin-colour record (the wound marks), empty at the start.
    CHLOGrunt* const player = AsGrunt(g_pHLOManager->FindByScriptName(CalcHashNoCase("PlayerSoldier")));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetAnimInstance(), nullptr);
    const CColourizeSkin* const marks = player->GetAnimInstance()->colourize;
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->capacity, 200);
    EXPECT_EQ(marks->AppliedCount(), 0);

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
    StartChosenLevel("Demo.dll", Intro::Played);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pEMovieManager, nullptr);
    const CEMovie* intro = g_pEMovieManager->FindMovie("DemoIntro");
    ASSERT_NE(intro, nullptr) << "the movie list names DemoIntro.txt";
    RunSteppedFrames(200, 50);
    for (const std::string& call : operations.calls) std::printf("demo intro: %s\n", call.c_str());
    // In the movie's order: the door (found by its script name: object 1) to the first patrol
    // waypoint, the fade-in, the yard camera (the section's first) and later the ledge camera,
    // then the "Finished" scene's end through the game; played once.
    const char* const expected[] = {"UnitTeleportToWaypoint 1 0", "ScreenFadeIn 1500 0 0 0", "CameraSetActive 0",
                                    "CameraStartShake 3 0 1000 0",  "CameraSetActive 1",       "MovieEnd DemoIntro Finished"};
    auto at = operations.calls.begin();
    for (const char* call : expected) {
        at = std::find(at, operations.calls.end(), call);
        ASSERT_NE(at, operations.calls.end()) << call << " (in order)";
    }
    EXPECT_EQ(std::count(operations.calls.begin(), operations.calls.end(), "ScreenFadeIn 1500 0 0 0"), 1);
    EXPECT_EQ(intro->started, 1);
    EXPECT_EQ(intro->playing, 0);

    // The frame tells the triggers who the player is: movies that wait for the player's unit, or
    // any soldier of his side, near the first patrol waypoint start in the next frame.
    for (const char* selector : {"<Current_Player_Hlo>", "<Any_Player_Hlo>"}) {
        const std::string text =
            std::string("VERSION 13\nFLAGS 15\nLOCALEFILE \"none\"\nSOUNDBANK \"Interface.sbk\"\n"
                        "INITCAMERAID \"NO_CAMERA\"\nPOSITION 0 0 0\nMOVIE \"Near\"\n1\nSCENE \"Main\" 1\n"
                        "TRACK \"End\" 1\nEVENT \"ME_MOVIEFINISH\" 0 0 0 0.5 0 MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR "
                        "MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR MEVAR_NOVAR\n"
                        "TRIGGERS 1\n\"Close\" TTYPE_HLO_REACHED_WAYPOINT 0 ") +
            selector + " Y0 100000.0\nBINDINGS 1\n\"Main\" \"Close\"\n";
        const CEMovie* near = g_pEMovieManager->AddMovieText(text.data(), text.data() + text.size(), selector);
        ASSERT_NE(near, nullptr) << selector;
        EXPECT_EQ(near->started, 0) << selector;
        RunSteppedFrames(2, 50);
        EXPECT_EQ(near->started, 1) << selector;
    }
    SetScriptOperations(nullptr);
}

// The demo level started as the game starts a level (the stage start through the game's frame):
// the environment takes the ".env" file's name, the effect sprite sheet, the shared surface and
// decal files and the level's own render effects; the loading bar moves more than once; the
// flag, a vertex-animated instance, waves as the frames run; ray casts walk the zones.
TEST_F(DemoLevelStartTest, TheLevelStartLoadsTheWholeEnvironment) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", LevelFolder());
    std::vector<std::string> effectBlocks;
    SetRenderEffectsReadHook(
        [](const RenderEffectsRead& entry, void* user) {
            static_cast<std::vector<std::string>*>(user)->push_back(entry.block);
        },
        &effectBlocks);
    // The level's cache holds every sample of the banks the level start loads (the interface and
    // lock-pick banks' too, which the in-game screens play), so no bank names a missing one.
    std::vector<std::string> reports;
    SetDebugMessageSink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                        &reports);
    StartChosenLevel("Demo.dll");
    SetDebugMessageSink(nullptr, nullptr);
    SetRenderEffectsReadHook(nullptr, nullptr);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pEnvironment, nullptr);
    for (const std::string& report : reports) EXPECT_EQ(report.find("is not in the sound cache"), std::string::npos) << report;

    EXPECT_EQ(g_pEnvironment->GetEnvironmentName(), "Demo");
    EXPECT_EQ(g_pEnvironment->MakeLevelFileName("OCT").text, std::string("DEMO.OCT"));
    ASSERT_NE(g_pEffectSprites, nullptr) << "Effects.img is loaded at start-up";
    EXPECT_EQ(g_pEnvironment->GetEffectSpriteSheet(), g_pEffectSprites);
    // Default.spl's nine surfaces with Default.sdl's decal table of 16 kinds a surface.
    ASSERT_NE(GetSurfaceManager(), nullptr);
    EXPECT_EQ(GetSurfaceManager()->Count(), 9);
    EXPECT_EQ(GetSurfaceManager()->KindsPerSurface(), 16);
    // The decal table goes by surface number, not name: every surface a round marks (flag 0x20)
    // has a mark of some size for each weapon class, and the crate field's stacked wood (8) marks
    // as wood (1) does.
    const CSurfaceManager& surfaces = *GetSurfaceManager();
    for (int id = 0; id < surfaces.Count(); ++id) {
        const _SURFACEPROP* surface = surfaces.GetSurface(static_cast<uint32_t>(id));
        ASSERT_NE(surface, nullptr);
        if ((surface->flags & 0x20) == 0) continue;
        for (int kind = 0; kind < surfaces.KindsPerSurface(); ++kind) {
            const SurfaceDecal* mark = surfaces.GetDecal(static_cast<uint32_t>(id), kind);
            ASSERT_NE(mark, nullptr) << "surface " << id << " kind " << kind;
            EXPECT_NE(mark->texture, nullptr) << "surface " << id << " kind " << kind;
            EXPECT_GT(mark->size, 0.0f) << "surface " << id << " kind " << kind;
        }
    }
    for (int kind = 0; kind < surfaces.KindsPerSurface(); ++kind) {
        EXPECT_EQ(surfaces.GetDecal(8, kind)->texture, surfaces.GetDecal(1, kind)->texture) << "kind " << kind;
        EXPECT_EQ(surfaces.GetDecal(8, kind)->size, surfaces.GetDecal(1, kind)->size) << "kind " << kind;
    }
    // Demo.rfx, read after the shared files: its glazier block is its own.
    EXPECT_NE(std::find(effectBlocks.begin(), effectBlocks.end(), "glazier"), effectBlocks.end());
    EXPECT_GT(g_loadingStep, 2) << "the loading bar moved more than once";
    EXPECT_EQ(g_pEnvironment->GetZoneMode(), 1);
    EXPECT_EQ(CEnvironment::GetVerticalZoneMode(), 1);
    EXPECT_NE(g_levelEnvironmentModels.bipedBoxes[0], nullptr);
    EXPECT_NE(g_levelEnvironmentModels.muzzleFlash, nullptr);
    EXPECT_EQ(GetMapCamera(), -1) << "the demo level has no mission map";
    ASSERT_NE(g_pNotebook, nullptr);
    EXPECT_NE(g_pNotebook->backModel, nullptr);
    ASSERT_NE(g_pNotebook->paperModel, nullptr);
    EXPECT_EQ(g_pNotebook->paperModel->objectType, OTYPE_VERTEXANIM);

    const CEnvInstance* flag = g_pEnvironment->FindInstance("YardFlag");
    ASSERT_NE(flag, nullptr);
    const float before = flag->animFrame;
    // A bullet-sized mark on the yard's ground that fades out a tenth of a second after it is laid.
    ASSERT_NE(g_pDecalManager, nullptr);
    ASSERT_EQ(g_pDecalManager->IsEnabled(), 1) << "the device has the depth-bias capability";
    const int decalsBefore = g_pDecalManager->GetGroupCount();
    CEnvironment::DecalDescription mark;
    mark.target = g_pEnvironment->FindInstance("Yard");
    ASSERT_NE(mark.target, nullptr);
    mark.position = FVEC3{3000.0f, 0.0f, 3000.0f};
    mark.direction = FVEC3{0.0f, -1.0f, 0.0f};
    mark.size = 40.0f;
    mark.depth = 40.0f;
    mark.finish = 1;
    mark.finishPair[0] = 0.1f;
    EXPECT_GT(g_pEnvironment->AddDecal(mark), 0);
    ASSERT_EQ(g_pDecalManager->GetGroupCount(), decalsBefore + 1) << "the mark pressed onto the ground";
    CDecalGroup* const laid = g_pDecalManager->GetGroup(decalsBefore);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->active, 1u);
    RunSteppedFrames(60, 16);
    EXPECT_NE(flag->animFrame, before) << "the flag's vertex animation runs";
    EXPECT_EQ(laid->active, 0u) << "the frames drew the mark until its fade ended";

    // The frame moves the water layers with the game clock: the first scrolls forwards over five
    // seconds, the second is mirrored.
    ASSERT_NE(g_pGameClock, nullptr);
    const uint32_t now = g_pGameClock->GetMilliseconds();
    EXPECT_NEAR(g_pRenderDevice->GetWaterMatrix(0)._31, static_cast<float>(now % 5000) / 5000.0f, 1e-4f);
    EXPECT_EQ(g_pRenderDevice->GetWaterMatrix(1)._11, -1.0f);
    // The lights follow the eye each frame: the night-vision lamp stands 500 units behind it.
    const CLights* const lights = g_pEnvironment->GetLights();
    ASSERT_NE(lights, nullptr);
    ASSERT_NE(lights->GetNightVisionSlot(), CLights::kNone);
    ASSERT_NE(g_pRenderCamera, nullptr);
    EXPECT_NEAR(Vec3Length(Vec3Sub(lights->GetPosition(lights->GetNightVisionSlot()), g_pRenderCamera->position)), 500.0f,
                1.0f);
    // The screen effects' static is read with the world.
    const CTexturePage* const noise = CSpriteRender::GetTextureManager()->FindTexture("Noise");
    ASSERT_NE(noise, nullptr);
    EXPECT_NE(noise->texture, nullptr);
}

// The demo level read from its catalogue, demo.dat, as the game reads it (the loose copy holds
// files the catalogue may lack). The octree leaves name instances by their place in the world's
// instance list, which "owenv oct build" numbered over the loose files: a vehicle whose physics
// record the catalogue lacked made no wheel instances, every later index bound another instance,
// and a sphere swept into a yard crate or room B's outside wall met nothing.
TEST_F(DemoLevelStartTest, FromItsCatalogueTheYardsCratesAndWallsStopASweptSphere) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", LevelFolder());
    const std::string catalogue = demolevelfiles::DemoData() + "/demo.dat";
    if (!std::filesystem::exists(catalogue)) GTEST_SKIP() << "demo.dat is not built";
    std::filesystem::copy_file(catalogue, std::filesystem::path(root_) / "demo.dat",
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> reports;
    SetDebugMessageSink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                        &reports);
    // The game's start-up sets switch 'd', which makes the file layer read from catalogues; put
    // back for the tests that follow, which read loose files.
    struct CatalogueReads {
        CatalogueReads() { SetCommandSwitch('d', 1); }
        ~CatalogueReads() {
            ClearCommandSwitch('d');
            SetFilingFlags(GetFilingFlags() & ~FILING_FROM_CATALOG);
        }
    } catalogueReads;
    StartChosenLevel("Demo.dll");
    SetDebugMessageSink(nullptr, nullptr);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    for (const std::string& report : reports) {
        EXPECT_EQ(report.find("Octree of zone"), std::string::npos) << report;
        EXPECT_EQ(report.find("no physics record"), std::string::npos) << report;
    }

    struct Case {
        FVEC3 centre;
        FVEC3 motion;
        const char* blocker;
    };
    const Case cases[] = {
        {{240, 60, -800}, {60, 0, 0}, "CrateY_0_0"},   // a yard crate, from its west side
        {{-250, 57, -1100}, {60, 0, 0}, "OutsideB_SideW"},  // room B's outside west wall
    };
    for (const Case& c : cases) {
        const CEnvInstance* blocker = g_pEnvironment->FindInstance(c.blocker);
        ASSERT_NE(blocker, nullptr) << c.blocker;
        _HITINFO hit;
        const BSPHERE sphere{c.centre, 35.0f};
        EXPECT_NE(g_pEnvironment->SweepSphere(worldprobe::ZoneAt(*g_pEnvironment, c.centre), sphere, c.motion, hit, 0), 0)
            << c.blocker;
        EXPECT_EQ(hit.instance, blocker) << c.blocker << " met " << (hit.instance ? hit.instance->GetName().c_str() : "nothing");
    }
}

// A level restarted from the pause menu (its question answered Yes: the sequencer restarts the
// current level stage) is rebuilt in the same world and keeps the animations its module
// registered, since the module does not register them again; a reset for another stage flushes
// them. The demo level stands in as LevelA (a stage a restart goes back to), copied into a levels
// folder of the test's own.
TEST_F(DemoLevelStartTest, ARestartKeepsTheLevelsAnimationsAndAnotherStageFlushesThem) {
    const std::string demoAsLevelA = root_ + "/levels";
    std::filesystem::create_directories(demoAsLevelA);
    std::filesystem::copy_file(LevelFolder() + "/Demo.so", demoAsLevelA + "/LevelA.so");
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demoAsLevelA);
    StartGame();
    ASSERT_TRUE(g_stageSequencer.FindStageByName("LevelA.dll", false));
    StageStartFrame();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pAnimManager, nullptr);
    const CAnim* walk = g_pAnimManager->AddAnimation("Data\\Characters\\Anims\\Walk.prs");
    ASSERT_NE(walk, nullptr);
    const int before = g_pAnimManager->Count();
    RunFrames(5);

    ServiceTraceStart();
    g_stageSequencer.RestartStage(false);
    EXPECT_EQ(LevelAnimsKept(), 1);
    RunFrames(1);
    StageStartFrame();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    EXPECT_GE(ServiceTraceFind("KelmResetEnvironment 1"), 0) << "the level was rebuilt in its world";
    ServiceTraceStop();
    EXPECT_EQ(LevelAnimsKept(), 0) << "cleared when the level start ends";
    EXPECT_EQ(g_pAnimManager->Count(), before);
    EXPECT_EQ(g_pAnimManager->FindAnim(walk->nameHash), walk);

    KelmResetEnvironment(0);
    EXPECT_EQ(g_pAnimManager->Count(), 0);
}

// The scratch matrices held while a level runs are the render device's six, taken for its life
// and given back when it goes; starting the level again and running it takes none for good.
TEST_F(DemoLevelStartTest, ALevelStartAndItsFramesKeepNoScratchMatrixBeyondTheDevicesSix) {
    const int before = TempMatrixInUse();
    {
        CRenderDevice device;
        EXPECT_EQ(TempMatrixInUse(), before + 6);
    }
    EXPECT_EQ(TempMatrixInUse(), before);

    StartChosenLevel("Demo.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(30);
    const int running = TempMatrixInUse();
    // In a process of its own (an earlier test's level may still hold its device) they are the six.
    if (before == 0) EXPECT_EQ(running, g_pRenderDevice != nullptr ? 6 : 0);
    g_stageSequencer.RestartStage(false);
    RunFrames(1);
    StageStartFrame();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(30);
    EXPECT_EQ(TempMatrixInUse(), running);
}

}  // namespace demolevelstarttest

namespace demolevelstarttest {

// The demo level's script through the game's frame: its music, objectives, map view, rain and
// fog, and the ticks of its level timer (event 24) that shake the camera, show a hint naming the
// player's strafe keys, start the HUD's countdown and hold the music's raised intensity.
TEST_F(DemoLevelStartTest, TheDemoScriptDrivesMusicWeatherMissionAndTheHudThroughItsLevelTimer) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", LevelFolder());
    StartChosenLevel("Demo.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pMission, nullptr);
    EXPECT_EQ(g_pMission->objectiveCount, 2);
    ASSERT_NE(g_pHLOManager, nullptr);
    const CHLO* hut = g_pHLOManager->GetHLO(16);
    ASSERT_NE(hut, nullptr);
    EXPECT_EQ(g_pMission->FindObjective(0)->targetUnit, hut) << "the first objective points at the yard's hut";
    EXPECT_NE(g_pMission->mapView.region, nullptr) << "the general map view names region 0";
    EXPECT_EQ(g_pMission->markers.count, 1);
    ASSERT_NE(g_pSoundManager, nullptr);
    EXPECT_TRUE(g_pSoundManager->GetVoice(kSoundMusicVoice).IsActive()) << "the level's music plays";

    g_hudMessagesShown.shown.clear();

    // Three ticks and a half: the hint, the countdown and the second objective have come.
    RunSteppedFrames(140, 50);
    ASSERT_EQ(g_gameState, GS_INGAME);
    ASSERT_NE(g_pSoundManager, nullptr);
    EXPECT_GT(g_pWeather->GetIntensity(), 0.2f) << "slow rain fades in over ten seconds";
    EXPECT_LT(g_pWeather->GetIntensity(), 0.6f);
    const CSky* sky = g_pEnvironment->GetSky();
    ASSERT_NE(sky, nullptr);
    EXPECT_GT(sky->GetFogNear(), 1500.0f) << "the near fog is still on its way";

    // The second tick formatted the strafe hint, with the names of the player's strafe keys, into
    // the game's shared message buffer.
    const std::u16string keys = GetGameFuncs()->LocaleGetCodeString(2);
    EXPECT_EQ(std::u16string(script::SharedMessage()), u"Step sideways with " + keys + u".");
    EXPECT_EQ(keys.find(u"We don't have a string"), std::u16string::npos) << "the default keys have names";
    ASSERT_EQ(g_hudMessagesShown.shown.size(), 1u) << "the new-objective notice";
    EXPECT_EQ(g_hudMessagesShown.shown[0].stringId, 0x3DE89A5Au);
    const MissionObjective* second = g_pMission->FindObjective(1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->flags & OBJ_SHOWN, 0);
    if (g_pHUDTimerCtrl) {
        EXPECT_EQ(g_pHUDTimerCtrl->IsRunning(), 1);
    }

    // The fourth tick: the alarm's music, raised and held.
    RunSteppedFrames(40, 50);
    EXPECT_FLOAT_EQ(g_pSoundManager->GetMusicIntensity().Get(), 2.5f);
    EXPECT_TRUE(g_pSoundManager->GetMusicIntensity().IsHeld());
    RunSteppedFrames(40, 50);
    EXPECT_FLOAT_EQ(g_pSoundManager->GetMusicIntensity().Get(), 2.5f) << "a held intensity does not fall back";
    EXPECT_TRUE(g_pSoundManager->GetVoice(kSoundMusicVoice).IsActive()) << "the music plays on";
}

// The yard comes alive through the level's script: the guards' speech queue with their faces, the
// lamp held dark and given back, a blast at a waypoint, the yard's birds startled by a shot, and
// the lever restarting the chimney's smoke; the event log has the switch's and the queue's events.
TEST_F(DemoLevelStartTest, TheDemoScriptMakesTheGuardsTalkDarkensTheLampAndSetsOffABlast) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", LevelFolder());
    const std::string logFile = root_ + "/events.log";
    ostest::ScopedEnv log("OSTWICK_EVENT_LOG", logFile.c_str());
    EventLogReset();
    StartChosenLevel("Demo.dll");
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CLights* lights = g_pRenderDevice != nullptr ? g_pRenderDevice->GetLights() : nullptr;
    ASSERT_NE(lights, nullptr);
    constexpr int kLamp = 4;
    const LightRecord lamp = *lights->GetLight(kLamp);
    ASSERT_NE(lamp.flags & LIGHT_GLOW, 0u);
    ASSERT_NE(g_pBlastManager, nullptr);
    const int32_t blasts = g_pBlastManager->GetSerial();

    // The guards' faces play on the figure's face players while they speak: seen frame by frame.
    // Every face a guard starts, in order (the guards' own behaviours may move their faces too).
    std::vector<std::pair<int32_t, uint32_t>> faces;
    const CTmKeyAnim* playing[2] = {nullptr, nullptr};
    auto runWatchingFaces = [&faces, &playing](int count) {
        for (int frame = 0; frame < count; ++frame) {
            RunSoundingFrames(1, 50);
            for (int32_t i = 0; i < 2; ++i) {
                const CHLOGrunt* guard = AsGrunt(g_pHLOManager->GetHLO(22 + i));
                const CTmKeyAnim* face = guard != nullptr ? guard->FaceAnim : nullptr;
                if (face != nullptr && face != playing[i]) faces.push_back({22 + i, face->nameHash});
                playing[i] = face;
            }
        }
    };
    // The fifth tick (10 s): the queue starts and the lamp goes dark.
    runWatchingFaces(205);
    EXPECT_EQ(lights->GetLight(kLamp)->deviceAmbient.red, 0.0f);
    EXPECT_LT(lights->GetLight(kLamp)->deviceDiffuse.red, 0.1f);
    EXPECT_EQ(lights->GetLight(kLamp)->flags & LIGHT_GLOW, 0u);
    // The sixth (12 s): both guards have spoken with their faces; the blast and the shot go off,
    // and the shot startles the birds the set-up put in the yard.
    runWatchingFaces(40);
    const auto talk = std::find(faces.begin(), faces.end(), std::make_pair(22, CalcHashNoCase("Talk")));
    ASSERT_NE(talk, faces.end()) << "the first guard talks";
    EXPECT_NE(std::find(talk, faces.end(), std::make_pair(23, CalcHashNoCase("Nod"))), faces.end())
        << "then the second nods";
    EXPECT_GT(g_pBlastManager->GetSerial(), blasts) << "the blast at the waypoint";
    const CBoidBox* birds = findBoidBox(1);
    ASSERT_NE(birds, nullptr);
    EXPECT_EQ(birds->State, 1) << "the shot startled the yard's birds";
    // The seventh (14 s): the lamp is given back as it was.
    RunSoundingFrames(40, 50);
    const LightRecord& back = *lights->GetLight(kLamp);
    EXPECT_EQ(back.deviceDiffuse.red, lamp.deviceDiffuse.red);
    EXPECT_EQ(back.deviceDiffuse.blue, lamp.deviceDiffuse.blue);
    EXPECT_EQ(back.deviceAmbient.red, lamp.deviceAmbient.red);
    EXPECT_NE(back.flags & LIGHT_GLOW, 0u);
    // Every tick sets the wall clock's hands from the level's time: nine in the evening plus the
    // game time (14 s so far), read back from the clock feature's model.
    int32_t hours = -1;
    int32_t minutes = -1;
    script::ClockGetHands(18, &hours, &minutes);
    EXPECT_EQ(hours, 9);
    EXPECT_EQ(minutes, static_cast<int32_t>(script::GetGameTime() / 60000u));
    ASSERT_NE(g_pHLOManager->GetHLO(18), nullptr);
    const CAnimInstance* clock = static_cast<const CAnimInstance*>(g_pHLOManager->GetHLO(18)->Instance);
    ASSERT_NE(clock->simpleAnim, nullptr);
    FVEC3 hourHand;
    clock->simpleAnim->GetAngles(0, hourHand);
    // 21 hours of turning (the hands creep on between the ticks, by less than a degree here).
    EXPECT_NEAR(hourHand.z, -630.0f, 0.5f) << "the hour hand at nine";

    // The sentry wears its cap on its figure's hat connector from the first frame.
    const CAnimInstance* sentry = static_cast<const CAnimInstance*>(g_pHLOManager->GetHLO(22)->Instance);
    ASSERT_NE(sentry, nullptr);
    const int hat = sentry->FindConnector(GetNameHash("BIP01 HAT CONNECTOR"));
    ASSERT_GE(hat, 0);
    const CEnvObject* cap = sentry->GetConnectorAttachment(hat);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->nameHash, CalcHashNoCase("Cap"));

    // The smoke has stopped; the player throws the lever and the level restarts it.
    ASSERT_NE(g_pEmitterManager, nullptr);
    g_pEmitterManager->Stop(0, 0);
    EXPECT_EQ(GetTextItem(0)->text[0], u'\0') << "no line on the screen before the lever";
    ASSERT_EQ(g_pSwitchManager->OperateSwitchAt(FVEC3{250.0f, 0.0f, -2740.0f}, g_pHLOManager->GetHLO(24)), 1);
    RunSoundingFrames(60, 50);
    EXPECT_NE(g_pEmitterManager->GetEmitter(0)->flags & EMITF_ACTIVE, 0u);
    // The lever's line goes up on the screen as text item 0.
    EXPECT_EQ(std::u16string(GetTextItem(0)->text), u"The office door is open.");
    EXPECT_FLOAT_EQ(GetTextItem(0)->position.y, 0.82f);

    levelShutDown();
    EventLogReset();
    std::ifstream in(logFile);
    std::string line;
    bool switched = false;
    bool queueEnded = false;
    while (std::getline(in, line)) {
        if (line.find(" event 15 ") != std::string::npos) switched = true;
        if (line.find(" event 50 0 0 ") != std::string::npos) queueEnded = true;
    }
    EXPECT_TRUE(switched);
    EXPECT_TRUE(queueEnded) << "the queue played to its end";
}

}  // namespace demolevelstarttest

namespace demolevelstarttest {

// The demo level ships its navigation files: its start loads them (the debugger output says so,
// with the counts), the frames decay the markers' costs and, with the route display on, draw
// the markers' crosses and links as lines; a copy without the files builds the same kind of data.
TEST_F(DemoLevelStartTest, TheDemoLevelLoadsItsNavigationFilesAndACopyWithoutThemBuildsThem) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", LevelFolder());
    for (const bool withFiles : {true, false}) {
        SCOPED_TRACE(withFiles ? "with Demo.qtd and Demo.rmd" : "without them");
        if (!withFiles) {
            levelShutDown();
            std::filesystem::remove(root_ + "/Demo.qtd");
            std::filesystem::remove(root_ + "/Demo.rmd");
            g_gameState = GS_IDLE;
        }
        std::vector<std::string> reports;
        SetDebugMessageSink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                            &reports);
        StartChosenLevel("Demo.dll");
        SetDebugMessageSink(nullptr, nullptr);
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        ASSERT_NE(g_pQuadTree, nullptr);
        ASSERT_NE(g_pMarkerManager, nullptr);
        ASSERT_NE(g_pRouter, nullptr);
        const std::string expected =
            (withFiles ? "routing data loaded: " : "routing data built: ") + std::to_string(g_pQuadTree->Nodes().size()) + " cells";
        const bool reported = std::any_of(reports.begin(), reports.end(), [&](const std::string& r) { return r.find(expected) == 0; });
        EXPECT_TRUE(reported) << expected;
        EXPECT_EQ(g_pQuadTree->loadedFromFile, withFiles ? 1 : 0);
        EXPECT_GT(g_pMarkerManager->GetCount(), 100u);
        EXPECT_EQ(g_pRouter->GetNodeCount(), g_pMarkerManager->GetCount());
        EXPECT_NE(g_pRouter->GetLinkFilter(), nullptr);
        // The yard between the patrol's first two waypoints is open; room C's wall is not.
        EXPECT_EQ(g_pQuadTree->IsClearLine(FVEC3{-300, 0, -600}, FVEC3{200, 0, -600}), 1);
        EXPECT_EQ(g_pQuadTree->IsClearLine(FVEC3{-250, 0, 800}, FVEC3{0, 0, 1300}), 0);
        // The door links of the shipped files (kind 0x40) through the corridor's doorways.
        int doorLinks = 0;
        for (uint32_t i = 0; i < g_pMarkerManager->GetCount(); ++i)
            for (const CRouteLink& link : g_pMarkerManager->GetMarker(i)->links) doorLinks += (link.kind & 0x40) != 0 ? 1 : 0;
        EXPECT_EQ(doorLinks > 0, withFiles);

        // The crawl passage in the yard: a gap x -625..-495 between two low walls along z 840 with
        // a metal pipe across it. The walls block the cells they stand in, the pipe does not; the
        // shipped files mark the markers either side of the pipe for crawling (and only those),
        // give the links between them the crawl kind 3, and a route across the walls' line goes
        // through the gap by way of a crawl marker. A copy built without the files has the same
        // gap without the marks.
        EXPECT_EQ(g_pQuadTree->IsClearLine(FVEC3{-560, 0, 780}, FVEC3{-560, 0, 900}), 1) << "under the pipe";
        EXPECT_EQ(g_pQuadTree->IsClearLine(FVEC3{-700, 0, 780}, FVEC3{-700, 0, 900}), 0) << "through the west wall";
        const auto inGap = [](const FVEC3& p) { return p.x > -625.0f && p.x < -495.0f && std::fabs(p.z - 840.0f) < 90.0f; };
        const auto crawlsAt = [](uint16_t marker) { return (g_pMarkerManager->GetMarker(marker)->flags & RMF_CRAWL) != 0; };
        int crawlMarkers = 0, crawlLinks = 0;
        for (uint32_t i = 0; i < g_pMarkerManager->GetCount(); ++i) {
            const CRouteMarker& m = *g_pMarkerManager->GetMarker(i);
            if ((m.flags & RMF_CRAWL) == 0) continue;
            ++crawlMarkers;
            EXPECT_TRUE(inGap(m.position)) << "crawl marker " << i << " at " << m.position.x << " " << m.position.z;
            for (const CRouteLink& link : m.links) {
                if (link.neighbour == kNoMarker || (link.kind & 0x7) != 3) continue;
                ++crawlLinks;
                EXPECT_TRUE(crawlsAt(link.neighbour)) << "a crawl link leaves the passage at " << link.neighbour;
            }
        }
        EXPECT_EQ(crawlMarkers > 0, withFiles);
        EXPECT_EQ(crawlLinks > 0, withFiles);
        const uint16_t south = g_pMarkerManager->FindNearestIndex(FVEC3{-650, 0, 750});
        const uint16_t north = g_pMarkerManager->FindNearestIndex(FVEC3{-470, 0, 930});
        int32_t status = ROUTE_BUSY;
        for (int tries = 0; tries < 3 && (status = g_pRouter->Search(south, north, 1)) == ROUTE_BUSY; ++tries)
            RunSteppedFrames(1, 100);
        ASSERT_EQ(status, ROUTE_FOUND);
        bool viaCrawlMarker = false, crossesInGap = false;
        for (const CRouteNode* n = g_pRouter->GetPath(); n != nullptr; n = n->parent) {
            viaCrawlMarker = viaCrawlMarker || crawlsAt(n->marker);
            if (n->parent == nullptr) continue;
            const FVEC3& p = g_pMarkerManager->GetMarkerPosition(n->marker);
            const FVEC3& q = g_pMarkerManager->GetMarkerPosition(n->parent->marker);
            if ((p.z - 840.0f) * (q.z - 840.0f) < 0.0f)
                crossesInGap = inGap(FVEC3{p.x + (q.x - p.x) * (840.0f - p.z) / (q.z - p.z), 0, 840.0f});
        }
        EXPECT_EQ(viaCrawlMarker, withFiles);
        EXPECT_TRUE(crossesInGap) << "the route passes under the pipe";

        // A raised cost decays over the frames; the route display draws lines into the frame.
        g_pMarkerManager->GetMarker(0)->costFactor = 1.9f;
        FindKeyAction("route_markers")();  // the key action that switches the display on
        auto* gfx = static_cast<plat::NullGfxDevice*>(g_pRenderDevice->GetGfxDevice());
        const bool kept = plat::NullTraceKeptInMemory();
        plat::KeepNullTraceInMemory(true);
        gfx->ClearTrace();
        RunSteppedFrames(5, 100);
        const size_t lines = gfx->TraceLinesStartingWith("DrawPrimitiveUP 2 ").size();
        plat::KeepNullTraceInMemory(kept);
        FindKeyAction("route_markers")();
        EXPECT_GT(lines, 0u) << "crosses and links drawn as line lists";
        EXPECT_LT(g_pMarkerManager->GetMarker(0)->costFactor, 1.9f);
    }
}

}  // namespace demolevelstarttest
