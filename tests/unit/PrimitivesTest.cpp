// The free drawing functions on the recording null device: a 3-D line (in the caller's world
// or in the identity world), a textured screen rectangle and a window of a texture turned about
// a pivot, each leaving the device's lighting, fog and shader mode as it found them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "SceneTestSupport.h"
#include "render/Primitives.h"
#include "render/TexturePage.h"

namespace {

using scene::SceneTest;

class PrimitivesTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_EQ(device.GetGfxDevice()->CreateTexture(64, 32, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED,
                                                       &page.texture),
                  plat::GFX_OK);
        page.width = 64;
        page.height = 32;
        // What the calls must give back.
        device.SetLighting(1);
        device.SetFogEnable(1);
        device.SetShaderMode(3);
        ClearRecords();
    }
    void ExpectStatesKept() const
    {
        EXPECT_EQ(device.GetLighting(), 1u);
        EXPECT_EQ(device.GetState(plat::RS_FOGENABLE), 1u);
        EXPECT_EQ(device.GetShaderMode(), 3);
    }
    std::string PageLine() const
    {
        char name[16];
        std::snprintf(name, sizeof name, "#%u", page.texture->Serial());
        return std::string("SetTexture 0 ") + name;
    }
    // Texture coordinates of the four corners of the last draw.
    std::vector<std::pair<float, float>> Corners() const
    {
        std::vector<std::pair<float, float>> uv;
        for (uint32_t v = 0; v < 4; ++v) uv.emplace_back(gfx->draws.back().F(v, 5), gfx->draws.back().F(v, 6));
        return uv;
    }

    CTexturePage page;
};

TEST_F(PrimitivesTest, LineInTheCallersWorldOrInTheIdentity)
{
    _MATRIX moved;
    moved.Identity();
    moved.SetTranslation(FVEC3{5, 6, 7});
    device.SetWorldMatrix(moved);
    ClearRecords();
    DrawLine3D(FVEC3{1, 2, 3}, FVEC3{4, 5, 6}, 0xFF112233u, 0x80445566u, 0);
    ASSERT_EQ(gfx->draws.size(), 1u);
    const scene::DrawRecord& line = gfx->draws[0];
    EXPECT_EQ(line.type, plat::PT_LINELIST);
    EXPECT_EQ(line.primitives, 1u);
    EXPECT_EQ(line.fvf, 0x142u);
    ASSERT_EQ(line.VertexCount(), 2u);
    EXPECT_FLOAT_EQ(line.F(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(line.F(1, 2), 6.0f);
    EXPECT_EQ(line.U(0, 3), 0xFF112233u);
    EXPECT_EQ(line.U(1, 3), 0x80445566u);
    EXPECT_TRUE(Lines("SetTransform 256").empty()) << "the caller's world stays";
    EXPECT_TRUE(Lines(PageLine()).empty());
    ExpectStatesKept();

    // With the identity flag the camera's world becomes the identity and is sent.
    ClearRecords();
    DrawLine3D(FVEC3{1, 2, 3}, FVEC3{4, 5, 6}, 0xFF112233u, 0x80445566u, 1);
    EXPECT_TRUE(Traced("SetTransform 256 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
    EXPECT_EQ(gfx->draws.size(), 1u);
    ExpectStatesKept();
}

TEST_F(PrimitivesTest, TextureWindowIsScaledMovedAndTurnedAboutItsPivot)
{
    // Scales that are not above 0 draw nothing.
    DrawTextureWindow2D(10, 20, 40, 20, 0xFFFFFFFFu, &page, nullptr, 0.0f, nullptr, 0.0f, 1.0f);
    DrawTextureWindow2D(10, 20, 40, 20, 0xFFFFFFFFu, &page, nullptr, 0.0f, nullptr, 1.0f, -1.0f);
    EXPECT_TRUE(gfx->draws.empty());

    // 40 x 20 on the screen at u scale 2 shows 20 x 20 texture pixels of the 64 x 32 texture.
    DrawTextureWindow2D(10, 20, 40, 20, 0xFFFFFFFFu, &page, nullptr, 0.0f, nullptr, 2.0f, 1.0f);
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(gfx->draws[0].type, plat::PT_TRIANGLEFAN);
    EXPECT_FLOAT_EQ(gfx->draws[0].F(2, 0), 50.0f);
    EXPECT_FLOAT_EQ(gfx->draws[0].F(2, 1), 40.0f);
    const std::vector<std::pair<float, float>> plain = Corners();
    const std::vector<std::pair<float, float>> expected = {
        {0.0f, 0.0f}, {20.0f / 64, 0.0f}, {20.0f / 64, 20.0f / 32}, {0.0f, 20.0f / 32}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(plain[i].first, expected[i].first, 1e-5f) << i;
        EXPECT_NEAR(plain[i].second, expected[i].second, 1e-5f) << i;
    }
    EXPECT_TRUE(Traced(PageLine()));
    EXPECT_EQ(device.GetLighting(), 1u);
    EXPECT_EQ(device.GetState(plat::RS_FOGENABLE), 1u);

    // Moved by an offset, given in screen units and handed back in texture space.
    FVEC2 offset{8.0f, 4.0f};
    DrawTextureWindow2D(10, 20, 40, 20, 0xFFFFFFFFu, &page, nullptr, 0.0f, &offset, 2.0f, 1.0f);
    EXPECT_NEAR(offset.x, 4.0f / 64, 1e-5f);
    EXPECT_NEAR(offset.y, 4.0f / 32, 1e-5f);
    const std::vector<std::pair<float, float>> moved = Corners();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(moved[i].first, expected[i].first + 4.0f / 64, 1e-5f) << i;
        EXPECT_NEAR(moved[i].second, expected[i].second + 4.0f / 32, 1e-5f) << i;
    }

    // A quarter turn about the window's centre shows the same square, its corners taken round.
    FVEC2 pivot{20.0f, 10.0f};
    DrawTextureWindow2D(10, 20, 40, 20, 0xFFFFFFFFu, &page, &pivot, 90.0f, nullptr, 2.0f, 1.0f);
    EXPECT_NEAR(pivot.x, 10.0f / 64, 1e-5f);
    EXPECT_NEAR(pivot.y, 10.0f / 32, 1e-5f);
    const std::vector<std::pair<float, float>> turned = Corners();
    EXPECT_GT(std::abs(turned[0].first - plain[0].first) + std::abs(turned[0].second - plain[0].second), 0.1f);
    for (const auto& corner : turned) {
        const bool found = std::any_of(plain.begin(), plain.end(), [&](const std::pair<float, float>& p) {
            return std::abs(p.first - corner.first) < 1e-4f && std::abs(p.second - corner.second) < 1e-4f;
        });
        EXPECT_TRUE(found) << corner.first << " " << corner.second;
    }
}

}  // namespace
