// The weapon sight drawn from the demo effect sheet ("Effects.img") through the OpenGL backend:
// the cross at steadiness 0.5 and 1.0, the sniper scope 1.5 s after a zoom and the launcher scope
// on a hostile target; each picture is kept as a PNG file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/Catalogue.h"
#include "Core/Clock.h"
#include "Core/Files.h"
#include "Core/TimeSource.h"
#include "GlScene.h"
#include "PngWriter.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "platform/gfx/GfxObject.h"
#include "platform/os/Os.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/WeaponSight.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"
#include "shell/GameSystem.h"

namespace {

class WeaponSightScene : public testing::Test {
protected:
    void SetUp() override {
        savedFolder = std::filesystem::current_path();
        savedFiling = GetFilingFlags();
        const std::string data = plat::ProgramDirectory() + "/data";
        haveData = std::filesystem::exists(data + "/catalog.dat") && std::filesystem::exists(data + "/Effects.img");
        if (!haveData) GTEST_SKIP() << "the demo data are not built (target demo_data)";
        std::filesystem::current_path(data);
        plat::FlushPathCache();
        SetWorkDirectory();
        if (!GetFileCache()) {
            InitialiseFileCaches();
            ownFileCache = true;
        }
        SetFilingFlags(FILING_FROM_CATALOG);
        OpenCatalog(0, nullptr, 0, 0);
        plat::GfxObject* real = plat::CreateGfxObject();
        ASSERT_NE(real, nullptr);
        ASSERT_EQ(device.CreateWith(real, nullptr, nullptr, nullptr, 0), 1);
        effects = std::make_unique<CSpriteRender>(&device, &camera, &textures);
        ASSERT_TRUE(effects->Read("Effects.img", 2));
        textures.LoadTextures(nullptr);
        g_pEffectSprites = effects.get();
        savedDevice = g_pRenderDevice;
        g_pRenderDevice = &device;
        savedClock = g_pGameClock;
        g_pGameClock = &clock;
        clock.AdvanceMs(10000);

        soldier.reset(CHLOGrunt::MakeBare(0, 1, 100.0f));
        soldier->UpperBodyState = 1;  // aiming
        soldier->HeldWeapon = &weapon;
        playerCamera = std::make_unique<CPlayerCamera>(0);
        CLocalPlayer& player = g_localPlayers[0];
        player.camera = playerCamera.get();
        player.controlledUnit = soldier.get();
        g_weaponSight = WeaponSightState{};
    }

    void TearDown() override {
        g_localPlayers[0] = CLocalPlayer{};
        g_weaponSight = WeaponSightState{};
        playerCamera.reset();
        soldier.reset();
        g_pGameClock = savedClock;
        g_pRenderDevice = savedDevice;
        g_pEffectSprites = nullptr;
        effects.reset();
        if (!haveData) return;
        if (IsCatalogOpen()) CloseCatalog();
        SetFilingFlags(savedFiling);
        if (ownFileCache) ShutdownFileCaches();
        std::filesystem::current_path(savedFolder);
        plat::FlushPathCache();
        SetWorkDirectory();
    }

    void Draw(int scoped, const char* name) {
        device.BeginScene();
        device.SetFullScreenViewport();
        device.SetClearColour(0xFF406080);
        device.Clear(1);
        device.SetAlphaBlend(1);  // as the world pass leaves it for the overlays
        if (scoped < 0) drawWeaponSight(g_localPlayers[0], camera);
        else drawReticle(g_localPlayers[0], scoped, &weapon);
        device.EndScene();
        ASSERT_TRUE(device.GetGfxDevice()->ReadBackBuffer(pixels, width, height));
        const std::string folder = SceneImageFolder();
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(WritePng(folder + "/" + name, pixels, width, height));
    }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
    static int Red(uint32_t c) { return (c >> 16) & 0xFF; }
    static int Green(uint32_t c) { return (c >> 8) & 0xFF; }
    static int Blue(uint32_t c) { return c & 0xFF; }

    bool haveData = false;
    bool ownFileCache = false;
    std::filesystem::path savedFolder;
    uint32_t savedFiling = 0;
    CRenderDevice device;
    CRenderDevice* savedDevice = nullptr;
    CRenderCamera camera;
    CTextureManager textures;
    std::unique_ptr<CSpriteRender> effects;
    CHandTimeSource time;
    CClock clock{&time};
    CClock* savedClock = nullptr;
    std::unique_ptr<CHLOGrunt> soldier;
    std::unique_ptr<CPlayerCamera> playerCamera;
    WeaponStat weapon;
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
};

constexpr uint32_t kClear = 0x406080u;

// The cross's bars point inward from 17.5 pixels out: at steadiness 1 they meet at the centre, at
// 0.5 they stop 8 pixels short of it.
TEST_F(WeaponSightScene, TheCrossClosesAsTheSoldierSteadies) {
    weapon.weaponClass = 2;
    g_weaponSight.active = 1;
    g_weaponSight.screenX = 400.0f;
    g_weaponSight.screenY = 300.0f;
    g_weaponSight.steadiness = 1.0f;
    Draw(0, "SightCrossSteady.png");
    EXPECT_EQ(At(390, 300), 0xFFFFFFu) << "the left bar reaches in";
    EXPECT_EQ(At(400, 295), 0xFFFFFFu) << "the top bar reaches in";
    g_weaponSight.steadiness = 0.5f;
    Draw(0, "SightCrossHalf.png");
    EXPECT_EQ(At(385, 300), 0xFFFFFFu) << "the rim end of the left bar";
    EXPECT_EQ(At(395, 300), kClear) << "open toward the centre";
    EXPECT_EQ(At(400, 290), kClear);
}

// 1.5 s after a zoom: the view tinted yellow, the hairlines half faded in, the lens's black
// surround from the four mirrored quarters without a seam where they overlap.
TEST_F(WeaponSightScene, TheSniperScopeFadesInAfterAZoom) {
    weapon.weaponClass = 2;
    g_localPlayers[0].zoomTime = clock.GetMilliseconds() - 1500;
    Draw(1, "SightSniperScope.png");
    const uint32_t cx = width / 2;
    const uint32_t cy = height / 2;
    const uint32_t tinted = At(cx + 60, cy + 45);
    EXPECT_GT(Red(tinted), 0x40) << "yellow tint";
    EXPECT_GT(Green(tinted), 0x60);
    EXPECT_LT(Blue(tinted), 0x80);
    const uint32_t hair = At(cx, cy + 45);
    EXPECT_LT(Red(hair) + Green(hair) + Blue(hair), Red(tinted) + Green(tinted) + Blue(tinted) - 60)
        << "the hairline darkens the centre column";
    EXPECT_EQ(At(cx + 1, cy + 45), tinted) << "one pixel wide";
    for (uint32_t x = cx - 3; x <= cx + 3; ++x) EXPECT_EQ(At(x, 1), 0x000000u) << "no seam at " << x;
    EXPECT_EQ(At(2, 2), 0x000000u) << "the corners are masked";
    EXPECT_EQ(At(width - 3, height - 3), 0x000000u);
}

// The launcher scope on a hostile soldier: five range lines, a red tint and the centre marks.
TEST_F(WeaponSightScene, TheLauncherScopeMarksAHostileTarget) {
    weapon.weaponClass = 5;
    std::unique_ptr<CHLOGrunt> enemy(CHLOGrunt::MakeBare(1, 2, 100.0f));
    g_localPlayers[0].aimTarget = enemy.get();
    g_localPlayers[0].headEntryTime = clock.GetMilliseconds() - 3000;
    Draw(1, "SightLauncherScope.png");
    EXPECT_EQ(g_weaponSight.hostileTarget, 1);
    const uint32_t cx = width / 2;
    const uint32_t d = height / 6;
    const uint32_t line = At(cx + 80, d);
    const uint32_t between = At(cx + 80, d + d / 2);
    EXPECT_LT(Red(line) + Green(line) + Blue(line), Red(between) + Green(between) + Blue(between)) << "a range line";
    EXPECT_GT(Red(between), 0x40) << "red tint";
    EXPECT_LT(Green(between), 0x60);
    EXPECT_EQ(At(2, 2), 0x000000u) << "masked";
    g_localPlayers[0].aimTarget = nullptr;
}

// Binoculars held to the eyes (no weapon in hand, the head view's idle state): the whole screen
// masked black but for two lenses side by side that meet at the centre, from the four mirrored
// quarters of the demo's sprite 26.
TEST_F(WeaponSightScene, TheBinocularMaskShowsTwoLensesMeetingAtTheCentre) {
    soldier->HeldWeapon = nullptr;
    ItemStat binocularsRecord;
    binocularsRecord.type = STAT_BINOCULARS;
    const std::unique_ptr<CHLOInventory> binoculars(CHLOInventory::MakeBare(&binocularsRecord, 2));
    soldier->CurrentItem = binoculars.get();
    g_localPlayers[0].idleState = 1;
    Draw(-1, "SightBinoculars.png");
    soldier->CurrentItem = nullptr;
    const uint32_t cx = width / 2;
    const uint32_t cy = height / 2;
    for (uint32_t y = cy - 3; y <= cy + 3; ++y) EXPECT_EQ(At(cx, y), kClear) << "open where the lenses meet, " << y;
    EXPECT_EQ(At(width / 4, cy), kClear) << "the left lens";
    EXPECT_EQ(At(3 * width / 4, cy), kClear) << "the right lens";
    for (uint32_t x = cx - 3; x <= cx + 3; ++x) EXPECT_EQ(At(x, 2), 0x000000u) << "black above the join, no seam at " << x;
    EXPECT_EQ(At(2, 2), 0x000000u) << "the corners are masked";
    EXPECT_EQ(At(width - 3, height - 3), 0x000000u);
    EXPECT_EQ(At(cx, height - 3), 0x000000u) << "and below the join";
}

}  // namespace
