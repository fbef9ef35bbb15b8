// Overlay sprites: the eight-entry limit, the time that runs out (an entry of 0 seconds is drawn
// by an update of 0 and freed by a positive one without being drawn), and the rectangle scaled
// to the screen and drawn stretched by the sprite renderer.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"

#include "media/movie/OverlaySpriteList.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"

namespace overlay_sprite_test {

class OverlaySpriteTest : public scene::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        const std::vector<uint8_t> sheet = scene::WriteImg(2, {"P"}, {{0, "Glow", 0, 0, 64, 32, 0, 0}});
        ASSERT_EQ(sprites.ReadFromMemory(sheet.data(), sheet.size(), "", 0), 1);
        ClearRecords();
    }

    CTextureManager textures;
    CSpriteRender sprites{&device, camera.get(), &textures};
    COverlaySpriteList list;
};

TEST_F(OverlaySpriteTest, ANinthIsDroppedAndClearFreesAll) {
    const float rect[4] = {0.0f, 0.5f, 0.0f, 0.5f};
    for (int i = 0; i < kOverlaySpriteCount; ++i) {
        COverlaySprite* entry = list.FindFree();
        ASSERT_NE(entry, nullptr) << i;
        entry->Set(0, rect, 5.0f, 640, 480);
    }
    EXPECT_EQ(list.FindFree(), nullptr);
    // The script operation drops the ninth.
    g_overlaySpriteList.Clear();
    for (int i = 0; i < kOverlaySpriteCount + 1; ++i) OverlaySpriteAdd(i, rect, 5.0f);
    for (int i = 0; i < kOverlaySpriteCount; ++i) EXPECT_EQ(g_overlaySpriteList.Entry(i).sprite, i);
    g_overlaySpriteList.Clear();
    EXPECT_NE(g_overlaySpriteList.FindFree(), nullptr);
    list.Clear();
    EXPECT_EQ(list.FindFree(), &list.Entry(0));
}

TEST_F(OverlaySpriteTest, TimeRunsOutAfterTheLastDrawAndZeroSecondsDrawOnlyOnAZeroUpdate) {
    const float rect[4] = {0.0f, 0.5f, 0.0f, 0.5f};
    list.FindFree()->Set(0, rect, 0.0f, 640, 480);
    list.Update(0.0f, &sprites);
    EXPECT_EQ(gfx->draws.size(), 1u) << "an update of 0 draws it";
    list.Update(0.016f, &sprites);
    EXPECT_EQ(gfx->draws.size(), 1u) << "a positive one frees it undrawn";
    EXPECT_EQ(list.Entry(0).sprite, -1);

    list.FindFree()->Set(0, rect, 0.1f, 640, 480);
    for (int i = 0; i < 3; ++i) list.Update(0.04f, &sprites);
    EXPECT_EQ(gfx->draws.size(), 3u);
    EXPECT_EQ(list.Entry(0).sprite, -1) << "0.12 s passed";
}

TEST_F(OverlaySpriteTest, TheRectangleIsScaledToTheScreenAndDrawnStretched) {
    // Position (0.25, 0.0) and size (0.5, 0.1), y counting up from the bottom of the screen: the
    // rectangle {x, x + width, (1 - y) - height, 1 - y}.
    const float rect[4] = {0.25f, 0.75f, 0.9f, 1.0f};
    COverlaySprite* entry = list.FindFree();
    entry->Set(0, rect, 2.0f, 640, 480);
    EXPECT_EQ(entry->left, 160);
    EXPECT_EQ(entry->right, 480);
    EXPECT_EQ(entry->top, 432);
    EXPECT_EQ(entry->bottom, 480);
    list.Update(0.5f, &sprites);
    ASSERT_EQ(gfx->draws.size(), 1u);
    const scene::DrawRecord& quad = gfx->draws[0];
    EXPECT_FLOAT_EQ(quad.F(0, 0), 160.0f);
    EXPECT_FLOAT_EQ(quad.F(0, 1), 432.0f);
    EXPECT_FLOAT_EQ(quad.F(2, 0), 480.0f);
    EXPECT_FLOAT_EQ(quad.F(2, 1), 480.0f);
    EXPECT_FLOAT_EQ(list.Entry(0).timeLeft, 1.5f);
}

// A glow's soft edge is its texture's alpha: the sprites are drawn with it, whatever mode the frame
// left set (one taking alpha from the vertex colour drew the glow as a solid square).
TEST_F(OverlaySpriteTest, SpritesAreDrawnWithTheirTexturesAlphaAndTheModeIsSetBack) {
    const float rect[4] = {0.25f, 0.75f, 0.5f, 1.0f};
    list.FindFree()->Set(0, rect, 2.0f, 640, 480);
    device.SetShaderMode(2);
    list.Update(0.5f, &sprites);
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(gfx->draws[0].alphaOp, static_cast<uint32_t>(plat::TOP_MODULATE));
    EXPECT_EQ(device.GetShaderMode(), 2);
}

}  // namespace overlay_sprite_test
