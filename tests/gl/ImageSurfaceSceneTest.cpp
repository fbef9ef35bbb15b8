// Image surfaces copied into the back buffer by the OpenGL backend: the rectangle lands at its
// point the right way up, in a surface of either colour depth, cut to the target, and whatever
// fragment state the game has set (here: blending that would keep the background) does not
// touch the copy.
#include <cstring>

#include "GlScene.h"
#include "platform/gfx/GfxSurface.h"

namespace {

constexpr uint32_t kImageBackground = 0xFF202020;

}  // namespace

TEST_F(GlScene, ImageSurfaceRectanglesLandUprightAtTheirPoints) {
    m_device->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, kImageBackground, 1.0f, 0);
    // A 32 x 16 surface: the top half red, the bottom half blue, its top left texel green.
    plat::GfxSurface* argb = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(32, 16, plat::FMT_X8R8G8B8, &argb), plat::GFX_OK);
    plat::LockedRect locked;
    ASSERT_EQ(argb->LockRect(locked, nullptr, 0), plat::GFX_OK);
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < 32; ++x) row[x] = y < 8 ? 0x00FF0000u : 0x000000FFu;  // X byte left 0
    }
    reinterpret_cast<uint32_t*>(locked.bits)[0] = 0x0000FF00u;
    argb->UnlockRect();
    // A 16 x 16 surface of 16-bit texels, all yellow.
    plat::GfxSurface* rgb565 = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(16, 16, plat::FMT_R5G6B5, &rgb565), plat::GFX_OK);
    ASSERT_EQ(rgb565->LockRect(locked, nullptr, 0), plat::GFX_OK);
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < 16; ++x) row[x] = 0xFFE0;
    }
    rgb565->UnlockRect();

    plat::GfxSurface* target = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(&target), plat::GFX_OK);
    m_device->SetRenderState(plat::RS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(plat::RS_SRCBLEND, plat::BLEND_ZERO);
    m_device->SetRenderState(plat::RS_DESTBLEND, plat::BLEND_ONE);
    const plat::Point atTen{10, 20};
    ASSERT_EQ(m_device->CopyRects(argb, nullptr, 0, target, &atTen), plat::GFX_OK);
    const plat::Rect lower{0, 8, 32, 16};
    const plat::Point atRight{100, 100};
    ASSERT_EQ(m_device->CopyRects(argb, &lower, 1, target, &atRight), plat::GFX_OK);  // cut at 128
    const plat::Point atBottom{60, 120};
    ASSERT_EQ(m_device->CopyRects(rgb565, nullptr, 0, target, &atBottom), plat::GFX_OK);
    target->Release();
    argb->Release();
    rgb565->Release();
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(10, 20), 0xFF00FF00, 0)) << std::hex << Pixel(10, 20);
    EXPECT_TRUE(ColourNear(Pixel(30, 24), 0xFFFF0000, 0)) << "the top half above";
    EXPECT_TRUE(ColourNear(Pixel(30, 32), 0xFF0000FF, 0)) << "the bottom half below";
    EXPECT_TRUE(ColourNear(Pixel(9, 20), kImageBackground, 0));
    EXPECT_TRUE(ColourNear(Pixel(42, 20), kImageBackground, 0));
    EXPECT_TRUE(ColourNear(Pixel(127, 100), 0xFF0000FF, 0)) << "the lower half, cut at the edge";
    EXPECT_TRUE(ColourNear(Pixel(110, 108), kImageBackground, 0));
    EXPECT_TRUE(ColourNear(Pixel(65, 127), 0xFFFFFF00, 8)) << std::hex << Pixel(65, 127);
}
