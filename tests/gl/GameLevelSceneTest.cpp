// The demo level as the game runs it, on the OpenGL device: the stage start loads it through the
// game's frame, the game's camera is put where the test looks, and the game's own frame draws it.
// From room A through the doorway, room B's pane shows its tint from the level's render effects
// (the same view owenv's pictures check); in the yard, the patrol guard walks in its walk pose and,
// in a debug run, shows his developer text at the developer key, and
// the demo truck drives its run along the vehicle apron's lane and stands on it. The pictures are
// kept.
#include <gtest/gtest.h>

#include "DemoFontSupport.h"
#include "DemoLevelFiles.h"
#include "GameWindowTestSupport.h"
#include "GlScene.h"
#include "OsTestSupport.h"
#include "PlayerInputTestSupport.h"
#include "PngWriter.h"

#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "ai/Behaviour.h"
#include "ai/NearestSoldierView.h"
#include "media/camera/CameraManager.h"
#include "objects/Boid.h"
#include "objects/HLO.h"
#include "objects/HLODoor.h"
#include "objects/HLOCritter.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/GruntMoveStep.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "objects/Stats.h"
#include "render/DecalManager.h"
#include "shell/InterfaceMode.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/Snapshot.h"
#include "platform/os/Os.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "render/RenderDevice.h"
#include "render/SpriteRender.h"
#include "render/TextRender.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "shell/GameSystem.h"
#include "shell/InGameFrame.h"
#include "shell/Kelm.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "shell/TextItems.h"
#include "player/script/LevelModule.h"
#include "world/Environment.h"
#include "world/Particle.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "world/WaypointManager.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace gamelevelscene {

// The demo level's first objective text (a string of its locale file).
constexpr uint32_t kDemoObjectiveText = 0x0DE70001u;

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
int Sum(uint32_t c) { return Red(c) + static_cast<int>(c >> 8 & 0xFF) + Blue(c); }

// For a test's lifetime the units' brains' behaviours never want them: the test moves them by hand.
struct InertBrains {
    InertBrains() { SetBehaviourFactory(&CreateInertBehaviour); }
    ~InertBrains() { SetBehaviourFactory(nullptr); }
};

class GameLevelScene : public gamewindow::GameWindowTest {
protected:
    // Frames that run the game in full but are not drawn: the pictures come from the frames drawn
    // after them (every frame clears and draws its whole picture again).
    static void UndrawnFrames(int count, uint32_t stepMs) {
        plat::SuspendDrawing(true);
        demolevelfiles::RunSteppedFrames(count, stepMs);
        plat::SuspendDrawing(false);
    }
    // The demo level started through the game's frame, its intro cut-scene played out.
    bool StartDemoLevel() {
        StartGame();
        if (g_pRenderDevice == nullptr || g_pRenderDevice->GetGfxDevice() == nullptr) return false;
        g_stageSequencer.SetCustomName("Demo.dll");
        g_gameState = GS_STAGESTART;
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
        gameFrame();
        plat::Msg msg;
        plat::PeekMessage(msg, true, plat::WM_CLOSE, plat::WM_CLOSE);
        if (g_gameState != GS_INGAME) return false;
        UndrawnFrames(200, 50);
        return g_pCameraManager != nullptr && g_pCameraManager->GetCameraCount() > 0;
    }
    // The level's script has sent the patrol guard round his patrol since its first frame: he is
    // stopped and put back at his post facing the yaw (null when the level has no such guard).
    static CHLOGrunt* GuardAtHisPost(float yaw) {
        auto* guard = static_cast<CHLOGrunt*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("PatrolGuard")));
        if (guard == nullptr) return nullptr;
        demolevelfiles::RunSteppedFrames(1, 40);
        guard->SetAction(1, HOLD_POSITION);
        const FVEC3 facing{0.0f, yaw, 0.0f};
        guard->SetPosition(&guard->StartPosition, 1);
        guard->SetRotation(&facing);
        return guard;
    }
    // Camera 0 at a point of a zone, looking along the angles.
    static void Look(const FVEC3& at, const FVEC3& angles, const char* zone) {
        // The player's camera drives camera 0 while it follows him: the fixed view a script
        // places leaves the camera where it is put.
        if (CPlayerCamera* const player = g_localPlayers[0].camera) {
            player->SetMode(PLAYER_CAMERA_FREE);
            player->placedByScript = 1;
        }
        g_pCameraManager->SetCameraPosition(at, 0);
        g_pCameraManager->SetCameraAngles(angles, 0);
        g_pCameraManager->SetCameraZone(g_pEnvironment->FindInstance(zone), 0);
        g_pCameraManager->SetActiveCamera(0, 0);
    }
    static std::vector<uint32_t> Picture(const char* keep, uint32_t& width, uint32_t& height) {
        std::vector<uint32_t> pixels;
        if (!g_pRenderDevice->GetGfxDevice()->ReadBackBuffer(pixels, width, height)) return {};
        std::filesystem::path images(SceneImageFolder());
        std::error_code ignored;
        std::filesystem::create_directories(images, ignored);
        if (keep != nullptr) {
            EXPECT_TRUE(WritePng((images / keep).string(), pixels, width, height));
        }
        return pixels;
    }
    // How many pixels of the picture's middle third two pictures of one size differ in.
    static int DifferInMiddle(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t width,
                              uint32_t height) {
        int differ = 0;
        for (uint32_t y = height / 3; y < 2 * height / 3; ++y)
            for (uint32_t x = width / 3; x < 2 * width / 3; ++x)
                if (a[y * width + x] != b[y * width + x]) ++differ;
        return differ;
    }
    void SetUp() override {
        GameWindowTest::SetUp();
        // The frames are stepped by hand: a slow frame (a loaded machine) adds nothing to the
        // game's clocks.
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
    }
};

// The office door (shut at the start) opened by a script row and let swing fully open, which
// opens its doorway's portals, then switched off, so that neither copy is drawn.
void OpenAndSwitchOff(CHLO* door) {
    doorscript::DoorOpen(door->ID);
    demolevelfiles::RunSteppedFrames(60, 40);
    g_pHLOManager->Deactivate(door);
}

TEST_F(GameLevelScene, TheGamesFrameDrawsRoomBsPaneTinted) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    Look(FVEC3{0.0f, 150.0f, -2500.0f}, FVEC3{}, "RoomA");
    // Room B's door (a game object, shut at the start) stands between: opened and switched off,
    // it is hidden and the view reaches the pane.
    ASSERT_NE(g_pHLOManager, nullptr);
    CHLO* door = g_pHLOManager->FindByScriptName(CalcHashNoCase("DoorB"));
    ASSERT_NE(door, nullptr);
    OpenAndSwitchOff(door);
    demolevelfiles::RunSteppedFrames(3, 40);

    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = Picture("GameRoomDoorway.png", width, height);
    ASSERT_GT(width, 0u);
    const uint32_t pane = pixels.at(static_cast<size_t>(height / 2) * width + width / 2);
    // The pane's blue-grey tint over the yard behind it (black while the level's render effects
    // and the glass's reflection were not applied).
    EXPECT_GT(Blue(pane), Red(pane) + 15) << std::hex << pane;
    EXPECT_GT(Sum(pane), 300) << std::hex << pane;
}

// The player stands in the corridor facing room B, whose door is switched off; his own follow
// camera, from the corridor, sees room B's walls round the pane of its window onto the yard
// (room B's zone was once not drawn from there and the pane hung in the open sky). The picture
// is kept.
TEST_F(GameLevelScene, FromTheCorridorTheFollowCameraSeesRoomBRoundItsPane) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    InertBrains inert;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    CHLO* const player = g_localPlayers[0].controlledUnit;
    ASSERT_NE(player, nullptr);
    CHLO* door = g_pHLOManager->FindByScriptName(CalcHashNoCase("DoorB"));
    ASSERT_NE(door, nullptr);
    OpenAndSwitchOff(door);
    CEnvInstance* const corridor = g_pEnvironment->FindInstance("Corridor");
    ASSERT_NE(corridor, nullptr);
    const FVEC3 inCorridor{0.0f, 0.0f, -1750.0f};
    const FVEC3 north{};
    player->SetPosition(&inCorridor, 1);
    player->SetRotation(&north);
    UndrawnFrames(30, 40);
    ASSERT_EQ(player->Instance->GetRoot(), corridor);
    ASSERT_NE(g_pCameraManager->GetCameraZone(0), nullptr);
    EXPECT_EQ(g_pCameraManager->GetCameraZone(0)->GetRoot(), corridor) << "the camera is in the corridor's zone";
    demolevelfiles::RunSteppedFrames(2, 40);

    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = Picture("GameCorridorRoomB.png", width, height);
    ASSERT_GT(width, 0u);
    // Through the doorway, above the pane and the player's head: room B's back wall, warm stone
    // (the night sky behind an undrawn room B is blue).
    int stone = 0, sampled = 0;
    for (uint32_t y = height * 21 / 100; y < height * 31 / 100; y += 4) {
        for (uint32_t x = width * 43 / 100; x < width * 57 / 100; x += 4) {
            const uint32_t c = pixels.at(static_cast<size_t>(y) * width + x);
            ++sampled;
            if (Red(c) > Blue(c) + 8) ++stone;
        }
    }
    EXPECT_GT(stone, sampled * 9 / 10) << stone << " of " << sampled;
}

// The patrol guard, a soldier in the demo figure, walks towards its next waypoint in the yard
// through its movement step and is drawn mid-stride in its walk pose; the picture is kept. The guard fills the middle of the view: the
// same view with the guard switched off differs there.
TEST_F(GameLevelScene, ThePatrolGuardWalksInTheYardInItsWalkPose) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    // The guard is sent by hand: its brain's behaviours never want it.
    InertBrains inert;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    // Put back at his post (Y0) facing east and sent by hand.
    CHLOGrunt* guard = GuardAtHisPost(90.0f);
    ASSERT_NE(guard, nullptr);
    demolevelfiles::RunSteppedFrames(1, 40);
    FVEC3 start;
    guard->GetPosition(&start);
    guard->SetWaypoint(1);
    guard->SetAction(0, FOLLOW_WAYPOINTS);
    UndrawnFrames(12, 40);
    ASSERT_EQ(guard->MovementState, 9) << "walking";
    FVEC3 at;
    guard->GetPosition(&at);
    EXPECT_GT(at.x - start.x, 10.0f) << "mid-stride, carried east towards Y1 by its movement step";
    // From the side the guard walks across, a few paces off, looking at its chest.
    Look(FVEC3{at.x + 60.0f, at.y + 120.0f, at.z - 330.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(FVEC3{at.x, at.y + 90.0f, at.z}, 0);
    demolevelfiles::RunSteppedFrames(2, 40);
    // The two pictures are drawn without the clock moving, so that only the guard differs.
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> walking = Picture("GameYardGuardWalking.png", width, height);
    ASSERT_FALSE(walking.empty());
    g_pHLOManager->Deactivate(guard);
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> empty = Picture(nullptr, w, h);
    ASSERT_EQ(empty.size(), walking.size());
    // The middle third of the picture.
    const int differ = DifferInMiddle(walking, empty, width, height);
    EXPECT_GT(differ, static_cast<int>(width * height / 100)) << "the guard is in the middle of the view";
}

// The marks the world takes, drawn by the game's frame: the player's soldier runs north over the
// yard's grass by the forward key and his boots print it; then he fires the yard's rifle into the
// vehicle wall, and the round leaves the wall's mark. Each view, drawn again with the decals
// cleared, is lighter where the marks were. The pictures are kept.
TEST_F(GameLevelScene, FootprintsOnTheYardsGrassAndAShotsMarkOnTheWallAreDrawn) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    InertBrains inert;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    ASSERT_NE(g_pDecalManager, nullptr);
    ASSERT_TRUE(g_pDecalManager->IsEnabled()) << "the GL device biases depth";
    auto* player = dynamic_cast<CHLOGrunt*>(g_localPlayers[0].controlledUnit);
    ASSERT_NE(player, nullptr);
    g_interfaceMode = IM_PLAY;
    // The decals of one view against the same view without them: pixels darker with them, and
    // pixels lighter (which the marks never make).
    const auto compare = [&](const char* keep, int& darker, int& lighter) {
        demolevelfiles::RunSteppedFrames(1, 0);
        uint32_t width = 0, height = 0;
        const std::vector<uint32_t> marked = Picture(keep, width, height);
        g_pDecalManager->Reset();
        demolevelfiles::RunSteppedFrames(1, 0);
        uint32_t w = 0, h = 0;
        const std::vector<uint32_t> plain = Picture(nullptr, w, h);
        ASSERT_EQ(marked.size(), plain.size());
        darker = lighter = 0;
        for (size_t i = 0; i < marked.size(); ++i) {
            if (Sum(marked[i]) + 30 < Sum(plain[i])) ++darker;
            if (Sum(marked[i]) > Sum(plain[i]) + 30) ++lighter;
        }
    };

    constexpr int kKeyForward = 0x11;
    FVEC3 start;
    player->GetPosition(&start);
    g_footsteps.Clear();
    HoldControlKey(CONTROL_FORWARD, kKeyForward, true);
    UndrawnFrames(40, 40);
    HoldControlKey(CONTROL_FORWARD, kKeyForward, false);
    UndrawnFrames(15, 40);
    EXPECT_GT(g_footsteps.footprints, 2);
    EXPECT_EQ(g_footsteps.printsPressed, g_footsteps.footprints) << "every print on the grass is pressed";
    FVEC3 at;
    player->GetPosition(&at);
    ASSERT_GT(at.z - start.z, 150.0f) << "he ran north";
    // From above and west of the trail, looking down at its middle; the player stands beyond it.
    const FVEC3 middle{(start.x + at.x) * 0.5f, start.y, (start.z + at.z) * 0.5f};
    Look(FVEC3{middle.x - 180.0f, middle.y + 260.0f, middle.z - 60.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(middle, 0);
    int darker = 0, lighter = 0;
    compare("GameYardFootprints.png", darker, lighter);
    EXPECT_GT(darker, 400) << "the prints darken the grass";
    EXPECT_LT(lighter, darker / 20);

    // The vehicle wall runs north-south at x 935; he stands 400 west of it facing east.
    constexpr float kWallX = 935.0f;
    auto* rifle = static_cast<CHLOWeapon*>(AsInventory(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardRifle"))));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(player->AddItem(rifle, player, 1), nullptr);
    player->SelectItem(rifle, 0);
    const FVEC3 stand{kWallX - 400.0f, 50.0f, 250.0f};
    const FVEC3 east{0.0f, 90.0f, 0.0f};
    player->SetPosition(&stand, 1);
    player->SetRotation(&east);
    UndrawnFrames(40, 40);
    const FVEC3 aim{kWallX, 100.0f, 250.0f};
    // A round marks only what is in view: the camera looks at the wall from behind him.
    Look(FVEC3{stand.x - 150.0f, 160.0f, stand.z + 20.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(aim, 0);
    UndrawnFrames(2, 40);
    g_weaponPlayerView.zoomState = 1;
    g_weaponPlayerView.aimPoint = aim;
    const ShotLog before = g_shotLog;
    constexpr int kKeyFire = 0x39;
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    UndrawnFrames(1, 40);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    UndrawnFrames(10, 40);
    g_weaponPlayerView = WeaponPlayerView{};
    ASSERT_EQ(g_shotLog.decals, before.decals + 1) << "the round marks the wall";
    const FVEC3 hit = g_shotLog.lastImpact;
    // From 120 before the wall, level with the mark, looking at it.
    Look(FVEC3{hit.x - 120.0f, hit.y, hit.z + 10.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(hit, 0);
    compare("GameWallShotMark.png", darker, lighter);
    EXPECT_GT(darker, 100) << "the mark darkens the wall";
    EXPECT_LT(lighter, darker / 20);
}

// In a debug run the developer key shows the soldier nearest the screen's centre with his
// developer text: the patrol guard, standing at his post before the camera, gets his lines printed
// over him in the demo font (set as the in-game text font). The picture is kept; the same view
// before the key differs only by the text.
TEST_F(GameLevelScene, TheDeveloperKeyPrintsTheGuardsDebugTextOverHim) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    ostest::ScopedEnv debug("OSTWICK_DEBUG", "1");
    InertBrains inert;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    CTextureManager textures;
    CSpriteRender sprites(g_pRenderDevice, g_pRenderCamera, &textures);
    CTextRender text(CTextRender::StandardGlyphTable(), 256, 256);
    ASSERT_TRUE(glfont::LoadDemoFont(sprites, text));
    textures.LoadTextures(nullptr);
    ASSERT_NE(sprites.GetPage(0), nullptr);
    ASSERT_NE(sprites.GetPage(0)->texture, nullptr) << "the demo font page did not load";
    struct TextFont {
        explicit TextFont(CTextRender* font) { setTextDisplayFont(font); }
        ~TextFont() { setTextDisplayFont(nullptr); }
    } font(&text);
    CHLOGrunt* guard = GuardAtHisPost(180.0f);
    ASSERT_NE(guard, nullptr);
    FVEC3 at;
    guard->GetPosition(&at);
    // From before him, a few paces off, looking at his knees: his feet project nearest the centre.
    Look(FVEC3{at.x, at.y + 100.0f, at.z - 400.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(FVEC3{at.x, at.y + 40.0f, at.z}, 0);
    demolevelfiles::RunSteppedFrames(3, 40);
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> plain = Picture(nullptr, width, height);
    ASSERT_FALSE(plain.empty());

    g_soldierDebugText = SoldierDebugText{};
    const plat::LPARAM key = static_cast<plat::LPARAM>(kSoldierDebugKey) << 16 | 1;
    InputHandleMessage(plat::WM_KEYDOWN, 0, key);
    demolevelfiles::RunSteppedFrames(1, 0);
    InputHandleMessage(plat::WM_KEYUP, 0, key);
    demolevelfiles::RunSteppedFrames(1, 0);
    ASSERT_TRUE(g_soldierDebugText.shown);
    EXPECT_EQ(g_soldierDebugText.soldier, guard->ID) << "the guard is nearest the centre";
    EXPECT_GT(g_soldierDebugText.linesDrawn, 0) << "drawn in the frame";
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> shown = Picture("GameGuardDebugText.png", w, h);
    ASSERT_EQ(shown.size(), plain.size());
    int differ = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != plain[i]) ++differ;
    EXPECT_GT(differ, 500) << "the lines are printed";
    EXPECT_LT(differ, static_cast<int>(shown.size() / 2)) << "the view itself is unchanged";
    g_soldierDebugText = SoldierDebugText{};
}

// A level's text item, given its text and place through the game's rows, is drawn in the game's
// frame in the in-game font the level start gives the text displays: the same view without it
// differs where it stands. The picture is kept.
TEST_F(GameLevelScene, ATextItemALevelSetsIsDrawnInTheInGameFont) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    InertBrains inert;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    ASSERT_NE(g_pInGameFont, nullptr);
    // The copied level folder holds no font sheet: the in-game font is given the demo font's, made
    // from the checkout's sources as the data build makes it.
    ASSERT_NE(g_pInGameFontSprites, nullptr);
    ASSERT_TRUE(glfont::LoadDemoFont(*g_pInGameFontSprites, *g_pInGameFont));
    g_pInterfaceTextureManager->LoadTextures(nullptr);
    ASSERT_NE(g_pInGameFontSprites->GetPage(0), nullptr);
    Look(FVEC3{0.0f, 150.0f, -2500.0f}, FVEC3{}, "RoomA");
    demolevelfiles::RunSteppedFrames(3, 40);
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> plain = Picture(nullptr, width, height);
    ASSERT_FALSE(plain.empty());

    const GameFuncs& rows = *GetGameFuncs();
    ASSERT_EQ(rows.TextSetLocalised(kDemoObjectiveText, 3), 1);
    ASSERT_EQ(rows.TextSetPosition(3, 0.3f, 0.4f, 0.0f), 1);
    ASSERT_NE(GetTextItem(3)->text[0], u'\0') << "the level's locale holds the text";
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> shown = Picture("GameTextItem.png", w, h);
    ASSERT_EQ(shown.size(), plain.size());
    int differ = 0;
    int outside = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == plain[i]) continue;
        ++differ;
        const size_t y = i / width;
        if (y < static_cast<size_t>(height * 0.3f) || y > static_cast<size_t>(height * 0.6f)) ++outside;
    }
    EXPECT_GT(differ, 200) << "the text is printed";
    EXPECT_LT(outside, differ / 10) << "where the item stands";
    ClearTextItems();
}

// A fog layer a level sets through its row hangs over the floor in the game's frame: seen from
// above it, the floor below the horizon takes the layer's red, the walls and ceiling above it
// stay as they were. The picture is kept.
TEST_F(GameLevelScene, AFogLayerALevelSetsHazesTheFloorBelowIt) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    InertBrains inert;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    Look(FVEC3{0.0f, 150.0f, -2500.0f}, FVEC3{}, "RoomA");
    demolevelfiles::RunSteppedFrames(3, 40);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> plain = Picture(nullptr, width, height);
    ASSERT_FALSE(plain.empty());

    GetGameFuncs()->EnvSetFogLayer(2, -1000.0f, 100.0f, 0.9f, 1.0f, 0.0f, 0.0f);
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> hazed = Picture("GameFogLayer.png", w, h);
    ASSERT_EQ(hazed.size(), plain.size());
    // Red over blue, the mean over rows of the corridor's middle (between the door posts).
    auto redness = [&](const std::vector<uint32_t>& picture, size_t from, size_t to) {
        long sum = 0;
        long count = 0;
        for (size_t y = from; y < to; ++y) {
            for (size_t x = width * 2 / 5; x < width * 3 / 5; ++x, ++count) {
                sum += Red(picture[y * width + x]) - Blue(picture[y * width + x]);
            }
        }
        return sum / count;
    };
    EXPECT_GT(redness(hazed, height * 4 / 5, height), redness(plain, height * 4 / 5, height) + 40);
    EXPECT_NEAR(redness(hazed, 0, height / 5), redness(plain, 0, height / 5), 2);
    g_pEnvironment->GetFogController().Clear();
}

// The world's truck, put on the vehicle apron's lane, drives its waypoint run A0..A2 north along
// it through the game's frame and stops on the apron; drawn from the apron's south-west corner,
// above it and looking north-east down at it, it fills the middle of the picture (the same view
// without it differs there). The picture is kept.
TEST_F(GameLevelScene, TheTruckStandsOnTheApronAfterItsRun) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    auto* truck = dynamic_cast<CHLOVehicle*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardTruck")));
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(g_pWaypointManager, nullptr);
    truck->Activate(1);
    ASSERT_TRUE(truck->SetPlacement(FVEC3{470.0f, 75.0f, 50.0f}, FVEC3{}, 0, 0));
    UndrawnFrames(10, 40);
    truck->SetWaypoint(17);
    truck->StartMoveTo(g_pWaypointManager->GetPosition(17));
    truck->DestinationKind = 1;
    truck->VehicleAction = VA_FOLLOW_WAYPOINTS;
    UndrawnFrames(200, 20);
    EXPECT_EQ(truck->VehicleAction, VA_HOLD_POSITION) << "the run ended";
    FVEC3 at;
    truck->GetPosition(&at);
    // Within 2: the truck's height at this frame moves by a unit or two with how the yard's
    // soldiers walk meanwhile (they start on their nearest route markers).
    EXPECT_NEAR(at.y, 45.0f - 10.92f, 2.0f) << "on its wheels on the apron";
    EXPECT_GT(at.z, 450.0f);
    Look(FVEC3{at.x - 250.0f, at.y + 450.0f, at.z - 650.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(FVEC3{at.x, at.y + 60.0f, at.z}, 0);
    demolevelfiles::RunSteppedFrames(2, 40);
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> standing = Picture("GameApronTruck.png", width, height);
    ASSERT_FALSE(standing.empty());
    g_pHLOManager->Deactivate(truck);
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> empty = Picture(nullptr, w, h);
    ASSERT_EQ(empty.size(), standing.size());
    const int differ = DifferInMiddle(standing, empty, width, height);
    EXPECT_GT(differ, static_cast<int>(width * height / 60)) << "the truck is in the middle of the view";
}

// The world's truck on the vehicle apron with a gunner at its first gun and a guard in its back,
// the gun swung round to the side by the turret controller through the game's frame; the soldiers
// ride with it. The picture is kept.
TEST_F(GameLevelScene, TheTruckWithItsCrewAndItsGunAimed) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    auto* truck = dynamic_cast<CHLOVehicle*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardTruck")));
    CHLOGrunt* guard = AsGrunt(g_pHLOManager->FindByScriptName(CalcHashNoCase("PatrolGuard")));
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(guard, nullptr);
    truck->Activate(1);
    ASSERT_TRUE(truck->SetPlacement(FVEC3{470.0f, 75.0f, 300.0f}, FVEC3{}, 0, 0));
    UndrawnFrames(10, 40);
    ASSERT_EQ(guard->EnterVehicle(3, truck, kCrewRolePassenger), 1);
    truck->SetWeaponAim(0, FVEC3{70.0f, 0.0f, 10.0f}, nullptr, 10000.0f);
    UndrawnFrames(100, 20);
    EXPECT_NEAR(truck->TurretAngles[0].x, 70.0f, 0.5f) << "the gun swung round";
    FVEC3 at, rider;
    truck->GetPosition(&at);
    guard->GetPosition(&rider);
    EXPECT_LT(Vec3Length(Vec3Sub(rider, at)), 50.0f) << "the guard rides with the truck";
    Look(FVEC3{at.x - 250.0f, at.y + 450.0f, at.z - 650.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(FVEC3{at.x, at.y + 60.0f, at.z}, 0);
    demolevelfiles::RunSteppedFrames(2, 40);
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> crewed = Picture("GameApronTruckCrew.png", width, height);
    ASSERT_FALSE(crewed.empty());
}

// The nearest-soldier split view in the running demo level: asked for, the screen splits into a
// top half (the player's camera) and a bottom half whose camera follows the nearest guard of side
// 1; the picture is kept, and its halves show different views.
TEST_F(GameLevelScene, TheSplitViewShowsTheNearestGuardInTheBottomHalf) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    g_viewportLayout.twoPlayerRequested = 1;
    demolevelfiles::RunSteppedFrames(4, 40);
    const int split = g_viewportLayout.changePending;
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = Picture(split ? "DemoSplitView.png" : nullptr, width, height);
    g_viewportLayout.twoPlayerRequested = 0;
    g_nearestSoldierView = NearestSoldierView{};
    demolevelfiles::RunSteppedFrames(1, 40);
    ASSERT_EQ(split, 1) << "a guard of side 1 stands within 4000 of the player";
    ASSERT_GT(width, 0u);
    // The two halves are two views: most rows of the top differ from the bottom's.
    int differing = 0;
    for (uint32_t y = 0; y < height / 2; y += 4) {
        for (uint32_t x = 0; x < width; x += 8) {
            const uint32_t top = pixels.at(static_cast<size_t>(y) * width + x);
            const uint32_t bottom = pixels.at(static_cast<size_t>(y + height / 2) * width + x);
            if (std::abs(Sum(top) - Sum(bottom)) > 30) ++differing;
        }
    }
    EXPECT_GT(differing, 50);
    EXPECT_EQ(g_viewportLayout.changePending, 0) << "the request off: whole again";
}

// The yard's guard dog on watch, the chickens in their run behind it and the flock lifted over the
// yard, drawn by the game's frame from the yard's south; the picture is kept. With the animals
// switched off the same view differs.
TEST_F(GameLevelScene, TheYardsDogChickensAndFlockAreDrawn) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    CHLO* dog = g_pHLOManager->FindByScriptName(CalcHashNoCase("GuardDog"));
    ASSERT_NE(dog, nullptr);
    ASSERT_NE(g_pCritterManager, nullptr);
    const CCritterGroup* chickens = g_pCritterManager->GetGroup(0);
    ASSERT_NE(chickens, nullptr);
    ASSERT_GT(chickens->Count, 0u);
    CBoidBox* flock = findBoidBox(1);
    ASSERT_NE(flock, nullptr);
    flock->State = 1;
    UndrawnFrames(20, 40);
    Look(FVEC3{-50.0f, 260.0f, -450.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(FVEC3{-560.0f, 10.0f, -80.0f}, 0);
    demolevelfiles::RunSteppedFrames(2, 40);
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> yard = Picture("GameYardAnimals.png", width, height);
    ASSERT_FALSE(yard.empty());
    // Without the dog, the chickens and the birds.
    g_pHLOManager->Deactivate(dog);
    for (uint32_t i = 0; i < chickens->Count; ++i)
        if (chickens->Critters[i] != nullptr) g_pHLOManager->Deactivate(chickens->Critters[i]);
    flock->State = 0;
    demolevelfiles::RunSteppedFrames(1, 0);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> empty = Picture(nullptr, w, h);
    ASSERT_EQ(empty.size(), yard.size());
    int differ = 0;
    for (size_t i = 0; i < yard.size(); ++i)
        if (yard[i] != empty[i]) ++differ;
    EXPECT_GT(differ, 200) << "the animals are in the view";
}


// A grenade the player throws with FIRE is drawn in flight: the picture of the grenade in the air
// (kept) differs from the same frame drawn with the model it carries left out; it then explodes.
TEST_F(GameLevelScene, AGrenadeThePlayerThrowsIsDrawnInFlightAndExplodes) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    ostest::ScopedEnv sound("OSTWICK_SOUND", "null");
    InertBrains inert;
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    auto* player = static_cast<CHLOGrunt*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("PlayerSoldier")));
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(g_localPlayers[0].controlledUnit, player);
    CHLOInventory* grenade = player->CreateItem("Grenade", STAT_WEAPON, 1);
    ASSERT_NE(grenade, nullptr);
    ASSERT_NE(player->AddItem(grenade, player, 1), nullptr);
    player->SelectItem(grenade, 0);
    UndrawnFrames(40, 40);
    const ShotLog before = g_shotLog;
    // FIRE (the left CTRL) held winds the throw up; let go, the grenade leaves the hand.
    const plat::LPARAM fire = static_cast<plat::LPARAM>(0x1D) << 16 | 1;
    InputHandleMessage(plat::WM_KEYDOWN, 0, fire);
    UndrawnFrames(5, 40);
    InputHandleMessage(plat::WM_KEYUP, 0, fire);
    for (int i = 0; i < 30 && g_shotLog.launches == before.launches; ++i) UndrawnFrames(1, 40);
    ASSERT_EQ(g_shotLog.launches, before.launches + 1) << "thrown";
    CProjectile* flying = nullptr;
    for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
        CProjectile* p = g_pProjectileManager->Projectile(i);
        if (p != nullptr && p->IsActive() && p->UserObject() == grenade) flying = p;
    }
    ASSERT_NE(flying, nullptr);
    UndrawnFrames(3, 40);
    ASSERT_TRUE(flying->IsActive());
    ASSERT_NE(flying->particle, nullptr);
    CEnvObject* const model = flying->particle->model;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, grenade->Stat->model);
    const FVEC3 at = flying->position;
    ASSERT_EQ(g_shotLog.rests, before.rests) << "still in the air";
    ASSERT_GT(flying->speed, 0.0f);
    Look(FVEC3{at.x - 60.0f, at.y + 40.0f, at.z - 120.0f}, FVEC3{}, "Yard");
    g_pCameraManager->SetTargetPosition(at, 0);
    // The pictures are drawn without the clock moving: only the grenade differs.
    demolevelfiles::RunSteppedFrames(2, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> inFlight = Picture("GameThrownGrenade.png", width, height);
    ASSERT_FALSE(inFlight.empty());
    flying->particle->model = nullptr;
    demolevelfiles::RunSteppedFrames(1, 0);
    flying->particle->model = model;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> without = Picture(nullptr, w, h);
    ASSERT_EQ(without.size(), inFlight.size());
    const int differ = DifferInMiddle(inFlight, without, width, height);
    EXPECT_GT(differ, static_cast<int>(width * height / 400)) << "the grenade is drawn in the middle of the view";
    for (int i = 0; i < 200 && g_shotLog.explosions == before.explosions; ++i) UndrawnFrames(1, 40);
    EXPECT_EQ(g_shotLog.explosions, before.explosions + 1) << "it goes off";
}

}  // namespace gamelevelscene
