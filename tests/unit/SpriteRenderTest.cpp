// Sprite sheets (".img") as the reader takes them, and the quads the sprite renderer draws.
#include <gtest/gtest.h>

#include "Core/Hash.h"
#include "SceneTestSupport.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"

namespace {

using scene::ImgSprite;
using scene::SceneTest;
using scene::WriteImg;

// Loads small in-memory sheets into a sprite renderer and checks what it stores and what it draws.
// A test builds its sheet with WriteImg, hands the bytes to Load, then asks the renderer for
// sprite data or draws and reads the vertices recorded in gfx->draws. Records pile up within a
// test, so ClearRecords comes before a further draw that is to be read as draws[0].
class SpriteRenderTest : public SceneTest {
protected:
    // Declared ahead of sprites because members are built in order and the renderer is given this
    // object's address.
    CTextureManager textures;
    CSpriteRender sprites{&device, camera.get(), &textures};

    int Load(const std::vector<uint8_t>& sheet) { return sprites.ReadFromMemory(sheet.data(), sheet.size(), "", 0); }
};

TEST_F(SpriteRenderTest, VersionsDifferInNamesOnly)
{
    const std::vector<ImgSprite> list = {{0, "Glow", 0, 0, 256, 16, 0, 0}, {1, "Other", 8, 16, 32, 32, -4, -8}};
    ASSERT_EQ(Load(WriteImg(1, {"PageA", "PageB"}, list)), 1);
    EXPECT_EQ(sprites.GetSpriteCount(), 2);
    // A version 1 sheet yields no names: the hash stays 0 and a search by name finds nothing,
    // while page and offsets are read as usual.
    EXPECT_EQ(sprites.GetSprite(0)->nameHash, 0u);
    EXPECT_EQ(sprites.GetSprite(1)->page, 1);
    EXPECT_EQ(sprites.GetXOffset(1), -4);
    EXPECT_EQ(sprites.GetYOffset(1), -8);
    EXPECT_EQ(sprites.FindSprite("Other"), -1);
    // A sprite spanning the page maps to 1/512 and just below 1.
    const SpriteUV* uv = sprites.GetSpriteUV(0);
    EXPECT_FLOAT_EQ(uv->left, 1.0f / 512.0f);
    // 256 / 256.0039 is about 0.999985 and the shift of 1/512 adds about 0.001953, so the right
    // edge comes to about 1.00194.
    EXPECT_FLOAT_EQ(uv->right, 256.0f / (256.0f + 1.0f / 256.0f) + 1.0f / 512.0f);

    ASSERT_EQ(Load(WriteImg(2, {"PageA", "PageB"}, list)), 1);
    EXPECT_EQ(sprites.GetSprite(1)->nameHash, CalcHashNoCase("Other"));
    // Both sheets went into the same renderer, yet the name is found at index 1 and not 3: loading
    // replaces the earlier sprites.
    EXPECT_EQ(sprites.FindSprite("other"), 1);
    EXPECT_EQ(sprites.GetWidth(1), 32);
}

TEST_F(SpriteRenderTest, BadCountsAndIndicesAreRefused)
{
    gamestate::ReportCatcher reports;
    const std::vector<ImgSprite> one = {{0, "", 0, 0, 8, 8, 0, 0}};
    EXPECT_EQ(Load(WriteImg(2, {"P"}, one, 18)), 0);         // more pages than the header holds
    EXPECT_EQ(Load(WriteImg(2, {"P"}, one, -1, 5)), 0);      // more sprites than the file holds
    std::vector<uint8_t> shortSheet(100, 0);
    EXPECT_EQ(Load(shortSheet), 0);
    // A sprite naming a page the sheet lacks is kept but drawn untextured.
    ASSERT_EQ(Load(WriteImg(2, {"P"}, {{3, "", 0, 0, 8, 8, 0, 0}})), 1);
    // Page 3 of a one-page sheet is turned into kNoPage on loading.
    EXPECT_EQ(sprites.GetSprite(0)->page, CSpriteRender::kNoPage);
    EXPECT_EQ(sprites.Draw(0, 1, 1), 1);
    // One catcher spans the whole test, so this shows that some step above reported, not which.
    EXPECT_FALSE(reports.lines.empty());
    // Indices outside the sheet draw nothing.
    EXPECT_EQ(sprites.Draw(1, 0, 0), 0);
    EXPECT_EQ(sprites.Draw(-1, 0, 0), 0);
    EXPECT_EQ(sprites.DrawBillboard(7, FVEC3{}, 100.0f), 0);
}

TEST_F(SpriteRenderTest, ScaleAndColourRules)
{
    sprites.SetScale(100.0f);
    EXPECT_EQ(sprites.GetScaleMode(), 0);
    // The scale is in percent: 100 leaves the scale mode at 0, while 150 sets it to 1 with a
    // factor of 150 / 100 = 1.5 on both axes.
    sprites.SetScale(150.0f);
    EXPECT_EQ(sprites.GetScaleMode(), 1);
    EXPECT_FLOAT_EQ(sprites.GetScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(sprites.GetScaleY(), 1.5f);

    sprites.SetColour(0x80FF0000);
    EXPECT_EQ(sprites.GetColour(), 0x80FF0000u);
    sprites.SetTint(0.5f, 1.0f, 1.0f, 1.0f);
    // With the tint in place the red byte becomes 0xFF x 0.5 = 127.5, cut to 127.
    sprites.SetColour(0x80FF0000);
    EXPECT_EQ(sprites.GetColour() >> 16 & 0xFF, 127u);
    sprites.SetAlpha(0x40);
    EXPECT_EQ(sprites.GetColour() >> 24, 0x40u);
}

TEST_F(SpriteRenderTest, ScreenQuadsSitAtTheSpriteOffsets)
{
    ASSERT_EQ(Load(WriteImg(2, {"P"}, {{0, "", 16, 32, 20, 10, -2, -8}})), 1);
    sprites.Draw(0, 100, 50);
    ASSERT_EQ(gfx->draws.size(), 1u);
    const scene::DrawRecord& quad = gfx->draws[0];
    EXPECT_EQ(quad.type, plat::PT_TRIANGLEFAN);
    EXPECT_EQ(quad.fvf, 0x144u);
    ASSERT_EQ(quad.VertexCount(), 4u);
    // Vertex 0 is the left top corner: 100 - 2 = 98 and 50 - 8 = 42. Vertex 2 lies opposite, 20
    // across and 10 down from it.
    EXPECT_FLOAT_EQ(quad.F(0, 0), 98.0f);
    EXPECT_FLOAT_EQ(quad.F(0, 1), 42.0f);
    EXPECT_FLOAT_EQ(quad.F(2, 0), 118.0f);
    EXPECT_FLOAT_EQ(quad.F(2, 1), 52.0f);
    EXPECT_FLOAT_EQ(quad.F(0, 3), 1.0f);
    // Fog is off for the draw and back afterwards.
    EXPECT_TRUE(Traced(scene::RenderStateLineFor(plat::RS_FOGENABLE, 0)) || device.GetState(plat::RS_FOGENABLE) == 0);

    ClearRecords();
    sprites.SetScale(200.0f);
    sprites.Draw(0, 100, 50);
    // The factor 2 applies to offset and size but not to the drawing position: 100 - 2 x 2 = 96,
    // then 96 + 20 x 2 = 136.
    EXPECT_FLOAT_EQ(gfx->draws[0].F(0, 0), 96.0f);
    EXPECT_FLOAT_EQ(gfx->draws[0].F(2, 0), 136.0f);
}

TEST_F(SpriteRenderTest, StretchedOrientationsTurnTheTextureNotTheRectangle)
{
    ASSERT_EQ(Load(WriteImg(2, {"P"}, {{0, "", 0, 0, 64, 32, 0, 0}})), 1);
    const SpriteUV uv = *sprites.GetSpriteUV(0);
    struct Case {
        int orientation;
        float u0, v0;
    };
    // Vertex 0 stays at (10, 20) throughout and takes the texture's corners in turn: left top,
    // right top, right bottom, left bottom.
    const Case cases[] = {{0, uv.left, uv.top}, {1, uv.right, uv.top}, {2, uv.right, uv.bottom}, {3, uv.left, uv.bottom}};
    for (const Case& c : cases) {
        ClearRecords();
        sprites.DrawStretchedOriented(0, 10, 20, 74, 52, c.orientation);
        ASSERT_EQ(gfx->draws.size(), 1u);
        const scene::DrawRecord& quad = gfx->draws[0];
        EXPECT_FLOAT_EQ(quad.F(0, 0), 10.0f);
        EXPECT_FLOAT_EQ(quad.F(0, 1), 20.0f);
        EXPECT_FLOAT_EQ(quad.F(0, 3), 0.5f);
        EXPECT_FLOAT_EQ(quad.F(0, 5), c.u0) << c.orientation;
        EXPECT_FLOAT_EQ(quad.F(0, 6), c.v0) << c.orientation;
    }
}

TEST_F(SpriteRenderTest, BillboardsFaceTheCamera)
{
    ASSERT_EQ(Load(WriteImg(2, {"P"}, {{0, "", 0, 0, 10, 20, -5, -20}})), 1);
    camera->SetView(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
    sprites.DrawBillboard(0, FVEC3{0, 0, 100}, 200.0f);
    ASSERT_EQ(gfx->draws.size(), 1u);
    const scene::DrawRecord& quad = gfx->draws[0];
    EXPECT_EQ(quad.fvf, 0x142u);
    // Corners X offset x s .. (X offset + width) x s across, -Y offset x s .. down.
    EXPECT_FLOAT_EQ(quad.F(0, 0), -10.0f);
    // The scale 200 is percent, so s = 2: the top is 20 x 2 = 40, the right edge (-5 + 10) x 2 =
    // 10 and the bottom (20 - 20) x 2 = 0.
    EXPECT_FLOAT_EQ(quad.F(0, 1), 40.0f);
    EXPECT_FLOAT_EQ(quad.F(2, 0), 10.0f);
    EXPECT_FLOAT_EQ(quad.F(2, 1), 0.0f);
    // The world matrix places the quad at the position.
    const _MATRIX& world = device.GetWorldMatrix();
    EXPECT_FLOAT_EQ(world._43, 100.0f);
}

}  // namespace
