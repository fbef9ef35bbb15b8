// The software pointer and the key-hole overlay drawn from the demo sheets ("Effects.img",
// "KeyHole.img" in the built data's catalogue) through the OpenGL backend, at the key-hole
// camera's sway 0 and 1; each picture is kept as a PNG file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/Catalogue.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/InputState.h"
#include "GlScene.h"
#include "PngWriter.h"
#include "platform/gfx/GfxObject.h"
#include "platform/os/Os.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"
#include "shell/FrameRender.h"
#include "shell/GameSystem.h"
#include "shell/Shell.h"

namespace {

class PointerScene : public testing::Test {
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
        keyHole = std::make_unique<CSpriteRender>(&device, &camera, &textures);
        ASSERT_TRUE(effects->Read("Effects.img", 2));
        ASSERT_TRUE(keyHole->Read("KeyHole.img", 2));
        textures.LoadTextures(nullptr);
        g_pEffectSprites = effects.get();
        g_pKeyHoleSprites = keyHole.get();
    }

    void TearDown() override {
        g_pEffectSprites = nullptr;
        g_pKeyHoleSprites = nullptr;
        g_pointerShown = 0;
        keyHole.reset();
        effects.reset();
        if (!haveData) return;
        if (IsCatalogOpen()) CloseCatalog();
        SetFilingFlags(savedFiling);
        if (ownFileCache) ShutdownFileCaches();
        std::filesystem::current_path(savedFolder);
        plat::FlushPathCache();
        SetWorkDirectory();
    }

    void Draw(float sway) {
        device.BeginScene();
        device.SetFullScreenViewport();
        device.SetClearColour(0xFF406080);
        device.Clear(1);
        drawKeyholeOverlay(device.GetFullScreenViewport(), sway);
        g_pointerShown = 1;
        g_Input.mouseX = device.GetWidth() / 2;
        g_Input.mouseY = device.GetHeight() / 4;
        drawSoftwarePointer();
        device.EndScene();
    }

    void ReadBack(const char* name) {
        ASSERT_TRUE(device.GetGfxDevice()->ReadBackBuffer(pixels, width, height));
        const std::string folder = SceneImageFolder();
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(WritePng(folder + "/" + name, pixels, width, height));
    }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }

    bool haveData = false;
    bool ownFileCache = false;
    std::filesystem::path savedFolder;
    uint32_t savedFiling = 0;
    CRenderDevice device;
    CRenderCamera camera;
    CTextureManager textures;
    std::unique_ptr<CSpriteRender> effects;
    std::unique_ptr<CSpriteRender> keyHole;
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
};

// The overlay's shapes at the 1024 x 768 test window: each half is stretched to 404 x 768 pixels
// (6.3125 x 6 a sprite pixel), so the round opening's centre lies at (512, 288) with a radius of
// 164 x 156 pixels and the slot ends 672 pixels down; sway 1 moves all of it 20 left, 10 down.
TEST_F(PointerScene, PointerAndKeyHoleAtSwayZeroAndOne) {
    ASSERT_GT(effects->GetSpriteCount(), 86);  // the pointer is sprite 86
    ASSERT_EQ(keyHole->GetSpriteCount(), 2);
    ASSERT_EQ(keyHole->GetWidth(0), 64);
    ASSERT_EQ(keyHole->GetHeight(0), 128);
    struct Probe {
        uint32_t x, y;
        bool openAtSway0, openAtSway1;
        const char* where;
    };
    const Probe probes[] = {
        {2, 2, false, false, "top left corner (black quad)"},
        {1021, 765, false, false, "bottom right corner (black quad)"},
        {250, 288, false, false, "the left half's own dark surround"},
        {774, 288, false, false, "the right half's own dark surround"},
        {512, 288, true, true, "middle of the round opening"},
        {512, 600, true, true, "inside the slot"},
        {666, 293, true, false, "right rim: the sway covers it"},
        {338, 293, false, true, "left rim: the sway opens it"},
        {512, 673, false, true, "below the slot: the sway moves the slot's end down over it"},
        {300, 767, false, false, "bottom row under the left half"},
        {700, 767, false, false, "bottom row under the right half"},
    };
    const uint32_t clear = 0x406080u;
    for (int sway = 0; sway < 2; ++sway) {
        Draw(static_cast<float>(sway));
        ReadBack(sway == 0 ? "KeyHoleSway0.png" : "KeyHoleSway1.png");
        ASSERT_EQ(width, 1024u);
        ASSERT_EQ(height, 768u);
        for (const Probe& probe : probes) {
            const bool open = sway == 0 ? probe.openAtSway0 : probe.openAtSway1;
            EXPECT_EQ(At(probe.x, probe.y), open ? clear : 0x000000u)
                << "sway " << sway << ": " << probe.where << " at " << probe.x << ", " << probe.y;
        }
        // The pointer is drawn over the overlay with its tip at the mouse (512, 192): white just
        // below and right of the tip, nothing above or left of it.
        EXPECT_EQ(At(514, 200), 0xFFFFFFu) << "sway " << sway;
        EXPECT_EQ(At(510, 190), clear) << "sway " << sway;
    }
}

}  // namespace
