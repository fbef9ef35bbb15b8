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

TEST_F(PointerScene, PointerAndKeyHoleAtSwayZeroAndOne) {
    ASSERT_EQ(effects->GetSpriteCount(), 87);
    ASSERT_EQ(keyHole->GetSpriteCount(), 2);
    Draw(0.0f);
    ReadBack("KeyHoleSway0.png");
    // The viewport's corners are covered; the opening in the middle shows the clear colour.
    EXPECT_EQ(At(2, 2), 0x000000u);
    EXPECT_EQ(At(width - 3, height - 3), 0x000000u);
    EXPECT_EQ(At(width / 2, height / 2), 0x406080u);
    // The pointer's white body just below and right of its tip.
    EXPECT_EQ(At(width / 2 + 2, height / 4 + 8), 0xFFFFFFu);

    Draw(1.0f);
    ReadBack("KeyHoleSway1.png");
    // The sway moves the opening 20 pixels left: its right rim now covers where it was open.
    EXPECT_EQ(At(2, 2), 0x000000u);
    EXPECT_EQ(At(width / 2 - 20, height / 2 + 10), 0x406080u);
}

}  // namespace
