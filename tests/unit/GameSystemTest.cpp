// The game's start-up and shut-down over the null graphics device: what a cancelled launch
// leaves for the shut-down, how the engine's managers are joined, what the level shut-down
// empties, the level heaps, and what an environment reset renews.
#include <gtest/gtest.h>

#include "Core/ByteStream.h"
#include "Core/Catalogue.h"
#include "Core/Clock.h"
#include "Core/CommandSwitch.h"
#include "Core/InputState.h"
#include "Core/Locale.h"
#include "Core/MemBuffers.h"
#include "SceneTestSupport.h"
#include "GameWindowTestSupport.h"
#include "SetupTestSupport.h"
#include "ai/SeatTable.h"
#include "dynamics/PropPool.h"
#include "platform/gfx/NullGfxDevice.h"
#include "player/LocalPlayer.h"
#include "player/SpawnSystem.h"
#include "render/DecalManager.h"
#include "render/Lights.h"
#include "render/MaterialManager.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/ScreenEffects.h"
#include "render/SpriteRender.h"
#include "render/SurfaceManager.h"
#include "render/TextureManager.h"
#include "shell/Cheat.h"
#include "shell/EffectTable.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/Kelm.h"
#include "shell/LineRing.h"
#include "shell/MessageRing.h"
#include "shell/Mission.h"
#include "shell/ScreenText.h"
#include "shell/Shell.h"
#include "shell/Terminal.h"
#include "shell/TimerPool.h"
#include "shell/WorldText.h"
#include "world/ParticleManager.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/RegionManager.h"
#include "world/SwitchStats.h"
#include "world/WaypointManager.h"
#include "world/Zone.h"
#include "render/SceneWorld.h"

#include <cstring>

namespace {

// The body is empty because no test waits for a timer to fire. Only the address matters: timer
// requests carry it, and the save test registers it so that it can be written as a code.
void countFiring(TimerRecord*) {}

using GameSystemTest = gamewindow::GameWindowTest;

// Calls initGameSystem directly, since StartGame asserts a result of 1 and a cancelled launch
// gives 0. The fixture has already cleared g_startupAbandoned, so the 1 seen later comes from this
// launch.
TEST_F(GameSystemTest, CancelledLaunchLeavesOnlyWhatCameBeforeTheDeviceAndShutDownFreesIt) {
    // The saved flags (0x1F) and the flags in force (0x1B) differ on purpose. With equal values
    // the last check would pass even if the shut-down restored nothing.
    plat::StickyKeys found;
    found.flags = 0x1F;
    g_savedStickyKeys = found;
    plat::StickyKeys changed;
    changed.flags = 0x1B;
    plat::SetStickyKeys(changed);

    ASSERT_TRUE(plat::SetDialogScript("106 cancel\n"));
    filetest::ReportCatcher reports;
    testing::internal::CaptureStderr();
    EXPECT_EQ(initGameSystem(), 0);
    testing::internal::GetCapturedStderr();
    // A result of 0 alone does not say why the start ended; this flag marks it as the user's
    // choice.
    EXPECT_EQ(g_startupAbandoned, 1);
    EXPECT_FALSE(reports.Contains("Failed to initialise Kelm")) << "a cancelled launch is not a failure";

    // Made before the render device.
    EXPECT_NE(g_pGlobalHeap, nullptr);
    EXPECT_NE(g_pGame, nullptr);
    EXPECT_NE(g_pMission, nullptr);
    EXPECT_NE(g_pLocale, nullptr);
    EXPECT_NE(KelmRenderDevice(), nullptr);
    // Nothing after it.
    EXPECT_EQ(g_pRenderDevice, nullptr);
    EXPECT_EQ(g_pRenderCamera, nullptr);
    EXPECT_EQ(g_pWorldTextureManager, nullptr);
    EXPECT_EQ(g_pInterfaceTextureManager, nullptr);
    EXPECT_EQ(g_pWorldMaterialManager, nullptr);
    EXPECT_EQ(GetSurfaceManager(), nullptr);
    EXPECT_EQ(g_pWorldLights, nullptr);
    EXPECT_EQ(g_pOrderTable, nullptr);
    EXPECT_EQ(g_pDecalManager, nullptr);
    EXPECT_EQ(GetWorldRenderContext(), nullptr);
    EXPECT_EQ(g_pTimerManager, nullptr);
    EXPECT_EQ(g_pGameClock, nullptr);
    EXPECT_EQ(g_pCheat, nullptr);
    EXPECT_EQ(g_pWorldText, nullptr);
    EXPECT_EQ(g_pTerminal, nullptr);
    EXPECT_EQ(g_pScreenEffects, nullptr);
    EXPECT_EQ(g_pLineRings[0], nullptr);
    EXPECT_EQ(g_pEffectSprites, nullptr);

    // The shut-down runs here on a half-built game: heap, game, mission and locale exist, while
    // the camera, managers, clocks and timers are still null. It has to test for each part before
    // it frees it.
    gameShutDown();
    EXPECT_EQ(KelmRenderDevice(), nullptr);
    EXPECT_EQ(g_pGlobalHeap, nullptr);
    EXPECT_EQ(g_pWaypointManager, nullptr);
    EXPECT_EQ(g_pRegionManager, nullptr);
    EXPECT_EQ(g_pGame, nullptr);
    EXPECT_EQ(g_pMission, nullptr);
    EXPECT_EQ(g_pLocale, nullptr);
    // Read back through the platform call and not from g_savedStickyKeys, which would hold 0x1F
    // whether or not it was applied.
    plat::StickyKeys now;
    ASSERT_TRUE(plat::GetStickyKeys(now));
    EXPECT_EQ(now.flags, found.flags) << "the sticky keys are put back as they were found";

    // A second shut-down (the window's destruction after a failed start) finds nothing to free.
    gameShutDown();
    // The fixture's TearDown calls gameShutDown yet again, so every test here that shuts the game
    // down itself also relies on repeated calls being harmless.
    EXPECT_EQ(KelmRenderDevice(), nullptr);
}

// Checks identity, not content: the device, order table and context each hold their own pointer to
// shared objects, and a part made or replaced without being joined again would show up as a
// mismatch.
TEST_F(GameSystemTest, StartUpJoinsTheEngineManagers) {
    StartGame();
    ASSERT_NE(g_pRenderDevice, nullptr);
    EXPECT_EQ(KelmRenderDevice(), g_pRenderDevice);

    // The light set, camera and managers meet in the device, the order table and the context.
    EXPECT_EQ(g_pRenderDevice->GetLights(), g_pWorldLights);
    EXPECT_EQ(g_pWorldLights->GetCapacity(), 200);
    EXPECT_EQ(CRenderCamera::GetCurrent(), g_pRenderCamera);
    const CRenderContext* context = GetWorldRenderContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->device, g_pRenderDevice);
    EXPECT_EQ(context->camera, g_pRenderCamera);
    EXPECT_EQ(context->textures, g_pWorldTextureManager);
    EXPECT_EQ(context->materials, g_pWorldMaterialManager);
    EXPECT_EQ(context->lights, g_pWorldLights);
    EXPECT_EQ(context->orderTable, g_pOrderTable);
    EXPECT_EQ(context->orderHeap, g_pOrderTableHeap);
    EXPECT_EQ(context->lateRenderer, g_pLateRenderer);
    EXPECT_EQ(g_pOrderTable->GetContext(), context);
    EXPECT_EQ(g_pOrderTable->GetBucketCount(), COrderTable::kWorldBuckets);
    // Two separate managers let a world reset drop the level's textures while interface pages stay
    // loaded; the effect page test depends on this.
    EXPECT_NE(g_pWorldTextureManager, g_pInterfaceTextureManager);
    EXPECT_NE(GetSurfaceManager(), nullptr);
    // The environment reset test counts from this 2: one added material makes 3 when the world is
    // kept, and a renewed manager is back at 2.
    EXPECT_EQ(g_pWorldMaterialManager->Count(), 2) << "white and the default black";
    // The expected value follows the device's active caps, so the test holds with or without depth
    // bias. The comparison turns the masked bit into a plain 1 or 0.
    EXPECT_EQ(g_pDecalManager->IsEnabled(), (g_pRenderDevice->GetActiveCaps() & RCAPS_ZBIAS) != 0 ? 1 : 0);

    // The game's view: 60 degrees from 8 to 6400.
    EXPECT_FLOAT_EQ(g_pRenderCamera->GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(g_pRenderCamera->GetReferenceFov(), 60.0f);
    // This is the start-up value only. After KelmResetEnvironment the same camera is expected to
    // reach 10000.
    EXPECT_FLOAT_EQ(g_pRenderCamera->GetFarDistance(), 6400.0f);
    EXPECT_EQ(g_Input.displayWidth, g_pRenderDevice->GetWidth());
    EXPECT_EQ(g_Input.displayHeight, g_pRenderDevice->GetHeight());

    EXPECT_TRUE(g_pGameClock->IsRunning());
    EXPECT_TRUE(g_pRealClock->IsRunning());
    ASSERT_NE(g_pTimerManager, nullptr);
    EXPECT_EQ(g_pTimerManager->Capacity(), 200u);
    // Having a capacity does not mean the pool can take timers yet. The tests that add one call
    // allocateLevelHeaps first, and a new caller must keep that order.
    EXPECT_FALSE(g_pTimerManager->HasStorage()) << "timers get storage at level start";

    // The screen is black while loading goes on.
    const plat::NullGfxDevice* gfx = plat::LastNullDevice();
    ASSERT_NE(gfx, nullptr);
    // An exact count, so adding or removing a present anywhere in the start-up changes this
    // number.
    EXPECT_EQ(gfx->PresentCount(), 4);
    EXPECT_EQ(g_pRenderDevice->GetClearColour(), 0xFF000000u);
}

// Pins the capacities and first values that start-up gives to the game's objects. The ASSERT lines
// stop the test at a null pointer before the lines below read through it.
TEST_F(GameSystemTest, StartUpMakesTheGameObjectsWithTheirSizes) {
    StartGame();
    ASSERT_NE(g_pTerminal, nullptr);
    EXPECT_EQ(g_pTerminal->MessageCount(), 16);
    EXPECT_EQ(g_pWorldText->Count(), 16);
    EXPECT_EQ(g_pScreenText->Capacity(), 20);
    EXPECT_EQ(g_pMessageRing->Capacity(), 40);
    ASSERT_NE(g_pLineRings[0], nullptr);
    ASSERT_NE(g_pLineRings[1], nullptr);
    EXPECT_FLOAT_EQ(g_pLineRings[0]->Y(), 0.85f);
    EXPECT_FLOAT_EQ(g_pLineRings[1]->Y(), 0.5f) << "the second ring is the large one";
    EXPECT_EQ(g_pCheat->Count(), 2);
    EXPECT_EQ(g_pEffectTable->current, -1);
    // Reads the last key, so that a fill of the table that stopped short of its end would be
    // caught.
    EXPECT_EQ(g_pSeatTable->keys[SeatTable::kSeats - 1], -1);
    EXPECT_EQ(g_pPropPool->Capacity(), 15);
    EXPECT_EQ(g_pPropPool->FlaggedLimit(), 8);
    EXPECT_NE(g_pParticleManager, nullptr);
    // Start-up leaves one local player counted, and levelShutDown takes the count to 0.
    EXPECT_EQ(g_localPlayerCount, 1);
    ASSERT_NE(g_pScreenEffects, nullptr);
    EXPECT_FLOAT_EQ(g_pScreenEffects->GetMoteFade(), 0.0f);
    // Walks the whole array, so the check still covers each entry if the number of viewports
    // changes. The screen-wide effects above start with a fade of 0, unlike these.
    for (const CScreenEffects* effects : g_pViewportEffects) {
        ASSERT_NE(effects, nullptr);
        EXPECT_FLOAT_EQ(effects->GetMoteFade(), 1.0f) << "each viewport has its motes";
    }
    // Missing sprite sheets leave empty sheets behind.
    ASSERT_NE(g_pEffectSprites, nullptr);
    ASSERT_NE(g_pKeyHoleSprites, nullptr);
    // The fixture clears the 'd' switch so that files come from the test's folder, and this test
    // puts no sheet there. The sheet object must exist all the same, with no sprites in it.
    EXPECT_EQ(g_pEffectSprites->GetSpriteCount(), 0);
}

TEST_F(GameSystemTest, EffectSpritePagesLiveInTheInterfaceManagerAndOutlastAWorldReset) {
    // Written before StartGame because the sheet is read during start-up. It holds one page and
    // one sprite, which gives the sprite count of 1 below.
    filetest::WriteBytes(root_ + "/Effects.img",
                         scene::WriteImg(2, {"EffectPage"}, {{0, "Glow", 0, 0, 16, 16, 0, 0}}));
    StartGame();
    ASSERT_EQ(g_pEffectSprites->GetSpriteCount(), 1);
    EXPECT_NE(g_pInterfaceTextureManager->FindTexture("EffectPage"), nullptr);
    EXPECT_EQ(g_pWorldTextureManager->FindTexture("EffectPage"), nullptr);

    // 0 asks for the world not to be kept, the harder case, in which the world's texture manager
    // loses its textures.
    KelmResetEnvironment(0);
    EXPECT_NE(g_pInterfaceTextureManager->FindTexture("EffectPage"), nullptr);
    // The sheet holds a pointer to its page. Finding a texture by name is not enough: it must be
    // the same object, or the sheet would be left pointing at a freed one.
    EXPECT_EQ(g_pEffectSprites->GetPage(0), g_pInterfaceTextureManager->FindTexture("EffectPage"));
}

// A mission-end screen fades the whole screen out and leaves it so: the stage after it (the front
// end, a stage video) starts without it, while a fade-in started for the next stage runs on.
TEST_F(GameSystemTest, AStageChangeEndsAHeldFadeOutButNotAFadeIn) {
    StartGame();
    ASSERT_NE(g_pScreenEffects, nullptr);
    // The reset follows at once, without waiting for the 1000 to run out, so it is the reset that
    // ends the fade and not its own finish.
    g_pScreenEffects->FadeOut(1000, 0, 0, 0);
    KelmResetEnvironment(0);
    EXPECT_EQ(g_pScreenEffects->IsFadeActive(), 0);
    g_pScreenEffects->FadeIn(5000, 0, 0, 0);
    KelmResetEnvironment(0);
    EXPECT_EQ(g_pScreenEffects->IsFadeActive(), 1);
}

TEST_F(GameSystemTest, StartUpReadsTheSwitchKindsOnce) {
    const std::string kinds = "Lever,LeverOff,LeverOn,0,5,0,0,0,-30,0.5\n";
    filetest::WriteBytes(root_ + "/Switches.txt", std::vector<uint8_t>(kinds.begin(), kinds.end()));
    StartGame();
    const SwitchStats* lever = findSwitchStats("Lever");
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(lever->statsType, 19);
    EXPECT_EQ(lever->duration, 500);
    // Emptying the table leaves the pointer in lever stale, so it is not used after this call.
    gameShutDown();
    EXPECT_EQ(GetSwitchStatsCount(), 0);
}

// Puts something in each pool, shuts the level down and checks that it is gone, once for a new
// world and once for a restart of the same one. Only the locale's strings should differ between
// the rounds.
TEST_F(GameSystemTest, LevelShutDownEmptiesThePoolsAndKeepsStringsOnlyForTheSameWorld) {
    filetest::WriteBytes(root_ + "/Level.loc", setuptest::LocFileImage({{0x1234, u"Kept"}}));
    StartGame();
    for (int keepWorld : {0, 1}) {
        SCOPED_TRACE(keepWorld);
        // Loaded again in each round, since the strings are gone at the end of both: the shut-down
        // drops them in the first, and the Clear below does so in the second.
        ASSERT_EQ(g_pLocale->SetLocaleFile("Level.loc", 0), 1);
        // Must come before AddTimer, as the timer pool has no storage until the level heaps are
        // carved.
        allocateLevelHeaps();
        TimerRequest request;
        request.callback = countFiring;
        request.interval = 10;
        ASSERT_NE(g_pTimerManager->AddTimer(request), nullptr);
        g_pWorldText->Add(u"Free!", FVEC3{}, 2000, WTM_RISING_GROWING);
        g_pScreenText->Add(u"text", 0.5f, 0.5f, STA_AT, 100.0f, 0xFFFFFFFF, 0);
        g_pMessageRing->AddMessage(u"message", 0xFFFFFFFF);
        g_pSpawnTable->AddPoint(0, 1);
        // This flag is how the shut-down learns that the same world comes next. It has to be set
        // before the call.
        g_pMission->levelRestarted = keepWorld;
        ASSERT_NE(g_pWaypointManager, nullptr);
        const char* waypoints = "NEWENVWAYPT 0 0 A 1 2 3 0 0 0 0 -1 ENDWAYPTS";
        g_pWaypointManager->Read(&waypoints, waypoints + std::strlen(waypoints), 20, 0);
        // Proves that the text was really read, so that the count of 0 after the shut-down means
        // something.
        ASSERT_EQ(g_pWaypointManager->GetCount(), 1);

        levelShutDown();
        EXPECT_EQ(g_pWaypointManager->GetCount(), 0);
        EXPECT_EQ(g_pTimerManager->ActiveCount(), 0u);
        EXPECT_FALSE(g_pTimerManager->HasStorage());
        EXPECT_FALSE(g_pWorldText->Item(0).IsActive());
        EXPECT_EQ(g_pScreenText->Count(), 0);
        EXPECT_EQ(g_pMessageRing->MessageCount(), 0);
        EXPECT_EQ(g_pSpawnTable->FindPoint(0), nullptr);
        EXPECT_EQ(g_localPlayerCount, 0);
        EXPECT_EQ(g_pGlobalHeap->Used(), 0u);
        EXPECT_EQ(GetCurrentCatalogSlot(), 0);
        EXPECT_EQ(g_pLocale->GetStringCount(), keepWorld ? 1u : 0u);
        g_pLocale->Clear();
    }

    // With no level loaded it still runs through.
    levelShutDown();
    EXPECT_EQ(g_pGlobalHeap->Used(), 0u);
}

// Follows the life of the level heaps: carve them from the global heap, use them, make their
// owners forget them, then reset the global heap. The second round shows that a new level can be
// carved after the reset.
TEST_F(GameSystemTest, LevelHeapsAreCarvedFromTheGlobalHeapAndForgottenBeforeItsReset) {
    StartGame();
    const size_t before = g_pGlobalHeap->Used();
    for (int level = 0; level < 2; ++level) {
        SCOPED_TRACE(level);
        filetest::ReportCatcher reports;
        allocateLevelHeaps();
        EXPECT_TRUE(reports.lines.empty()) << "every pool found room";
        // A lower bound and not an exact size: one pointer for each bucket, the order table's heap
        // and 200 timer records must fit, and other level pools or alignment may take more.
        EXPECT_GE(g_pGlobalHeap->Used(), before + COrderTable::kWorldBuckets * sizeof(void*) +
                                             g_pOrderTableHeap->Size() + 200 * sizeof(TimerRecord));
        EXPECT_TRUE(g_pTimerManager->HasStorage());
        EXPECT_NE(g_pOrderTableHeap->Alloc(16), nullptr);

        // Has to run before the Reset below. The pools point into the global heap, and one that
        // still held its pointer would hand out memory that the next level is carving for
        // something else.
        releaseLevelHeaps();
        EXPECT_FALSE(g_pTimerManager->HasStorage());
        EXPECT_EQ(g_pOrderTableHeap->Alloc(16), nullptr) << "no entries from a heap about to be reset";
        EXPECT_EQ(g_pOrderTable->GetBucketHead(0), nullptr);
        g_pGlobalHeap->Reset();
    }
}

// Gives the world a texture, surface, material, model, instance and region, resets it, and checks
// which survive. The kept round comes first, so the second starts with what the first left and
// must clear that too.
TEST_F(GameSystemTest, EnvironmentResetRenewsTheWorldUnlessItIsKept) {
    StartGame();
    for (int keepWorld : {1, 0}) {
        SCOPED_TRACE(keepWorld);
        g_pWorldTextureManager->AddTexture("LevelWall", 0);
        const int surfaces = GetSurfaceManager()->Count();
        GetSurfaceManager()->Add(_SURFACEPROP{});
        const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        const float none[4] = {};
        g_pWorldMaterialManager->AddMaterial(colour, none, 0.0f, none);
        allocateLevelHeaps();
        ASSERT_NE(g_pEnvironment, nullptr);
        EXPECT_EQ(g_pEnvironment->GetRenderFlags(), 129u);
        CEnvObject* kept = g_EnvObjectPool.New();
        kept->Init(nullptr);
        kept->SetName("KeptModel");
        g_pEnvironment->AddEnvObject(kept);
        g_pEnvironment->CreateInstance("Level", kept, nullptr, FVEC3{}, FVEC3{}, 0, 0);
        // Set to 0 so that the 129 expected after the reset must have been put back, even when the
        // environment itself is kept.
        g_pEnvironment->SetRenderFlags(0);
        ASSERT_NE(g_pRegionManager, nullptr);
        const char* regions = "1 R A 1 0 0 0 5 END";
        g_pRegionManager->Read(&regions, regions + std::strlen(regions), 99);

        KelmResetEnvironment(keepWorld);
        ASSERT_NE(g_pRegionManager, nullptr);
        EXPECT_EQ(g_pRegionManager->GetCount(), 0) << "every load reads its regions anew";
        // Kept: its models stay and its instances are gone; else a new, empty one.
        ASSERT_NE(g_pEnvironment, nullptr);
        EXPECT_EQ(g_pEnvironment->FindEnvObject("KeptModel") != nullptr, keepWorld == 1);
        EXPECT_EQ(g_pEnvironment->GetFirstInstance(), nullptr);
        EXPECT_EQ(g_pEnvironment->GetRenderFlags(), 129u);
        EXPECT_EQ(g_pEnvironment->GetViewZone(), nullptr);
        // The global root pointer and the scene world's flags are held outside the environment, so
        // both must be brought into line when a new one is made.
        EXPECT_EQ(g_pRootInstance, g_pEnvironment->GetRootInstance());
        EXPECT_EQ(GetSceneWorld()->GetRenderFlags(), 129u);
        EXPECT_EQ(g_pWorldTextureManager->FindTexture("LevelWall") != nullptr, keepWorld == 1);
        // Kept, the count is the one read before the Add plus that one surface. Renewed, it is 1,
        // whatever both rounds had added.
        EXPECT_EQ(GetSurfaceManager()->Count(), keepWorld ? surfaces + 1 : 1) << "a new manager has its default surface";
        EXPECT_EQ(g_pWorldMaterialManager->Count(), keepWorld ? 3 : 2);
        const CRenderContext* context = GetWorldRenderContext();
        ASSERT_NE(context, nullptr);
        // The managers may be new objects by now. A context that was not joined again would still
        // point at the old ones.
        EXPECT_EQ(context->textures, g_pWorldTextureManager);
        EXPECT_EQ(context->materials, g_pWorldMaterialManager);
        EXPECT_EQ(g_pOrderTable->GetContext(), context);
        // A new timer pool, empty until the next level start carves its storage.
        ASSERT_NE(g_pTimerManager, nullptr);
        EXPECT_FALSE(g_pTimerManager->HasStorage());
        EXPECT_FLOAT_EQ(g_pRenderCamera->GetFarDistance(), 10000.0f);
        // The timer pool lost its storage in the reset, so this call also has to cope with a pool
        // that has nothing to release.
        releaseLevelHeaps();
        g_pGlobalHeap->Reset();
    }
}

// The timer pool made anew by an environment reset still names its callbacks by save code, so a
// save after the reset writes the same bytes as one before it.
TEST_F(GameSystemTest, TimersSaveTheSameBeforeAndAfterAnEnvironmentReset) {
    StartGame();
    // Registered before the first save, because the saved record names the callback by its entry
    // in this table.
    SetTimerCallbackEntry(3, &countFiring);
    // Each call carves the heaps, saves one timer and hands everything back, so that every save
    // starts from an empty pool. The buffer is returned by value and outlives the writer.
    auto saveOneTimer = [] {
        allocateLevelHeaps();
        TimerRequest request;
        request.callback = &countFiring;
        request.delay = 500;
        request.interval = 250;
        request.parameters[1] = 0x1234;
        EXPECT_NE(g_pTimerManager->AddTimer(request), nullptr);
        ByteWriter out;
        uint32_t written = 0;
        EXPECT_TRUE(g_pTimerManager->Save(out, 10, written));
        EXPECT_EQ(written, 1u);
        releaseLevelHeaps();
        g_pGlobalHeap->Reset();
        return out.Buffer();
    };
    const std::vector<uint8_t> before = saveOneTimer();
    // Exactly one record, which also makes the read of byte 64 below stay in range.
    ASSERT_EQ(before.size(), CTimerManager::kSavedRecordSize);
    // The code is the base plus the entry number 3, not the function's address, which need not be
    // the same in another run.
    EXPECT_EQ(before[64], kTimerCodeBase + 3);
    for (int keepWorld : {0, 1}) {
        KelmResetEnvironment(keepWorld);
        EXPECT_EQ(saveOneTimer(), before) << keepWorld;
    }
    // The callback table is global, so the entry is cleared for the tests that run after this one.
    SetTimerCallbackEntry(3, nullptr);
}

}  // namespace
