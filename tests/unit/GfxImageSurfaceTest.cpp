// Image surfaces on the null device: made in the colour formats only, locked whole or in part,
// and copied into the render target, each rectangle checked against the source and cut to the
// target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/GfxSurface.h"
#include "RenderDeviceTestSupport.h"
#include "platform/gfx/NullGfx.h"

namespace gfx_image_surface_test {

// The null device behind a render device made on the test card.
struct ImageSurfaceDevice {
    NullRenderDevice render;
    // Taken from render and not released here, so it must not be used once render is gone.
    plat::NullGfxDevice* device = nullptr;
    ImageSurfaceDevice() {
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(render.Create(NullAdapterConfig()), 1);
        device = render.gfx;
    }
};

TEST(GfxImageSurfaceTest, MadeInColourFormatsAndLockedWholeOrInPart) {
    ImageSurfaceDevice d;
    plat::GfxSurface* surface = nullptr;
    // Compressed, depth and palette formats are refused, and a refusal must leave the pointer
    // null.
    for (const uint32_t bad : {uint32_t{plat::FMT_DXT1}, uint32_t{plat::FMT_D24S8}, uint32_t{plat::FMT_P8}}) {
        EXPECT_EQ(d.device->CreateImageSurface(16, 16, bad, &surface), plat::GFXERR_INVALIDCALL);
        EXPECT_EQ(surface, nullptr);
    }
    EXPECT_EQ(d.device->CreateImageSurface(0, 16, plat::FMT_A8R8G8B8, &surface), plat::GFXERR_INVALIDCALL);
    ASSERT_EQ(d.device->CreateImageSurface(10, 6, plat::FMT_R5G6B5, &surface), plat::GFX_OK);
    plat::SurfaceDesc desc;
    surface->GetDesc(desc);
    EXPECT_EQ(desc.width, 10u);
    EXPECT_EQ(desc.height, 6u);
    EXPECT_EQ(desc.format, uint32_t{plat::FMT_R5G6B5});
    plat::LockedRect whole, part;
    ASSERT_EQ(surface->LockRect(whole, nullptr, 0), plat::GFX_OK);
    // R5G6B5 takes 2 bytes a pixel, so 10 pixels make a row of 20 bytes.
    EXPECT_EQ(whole.pitch, 20);
    // Right and bottom are exclusive: a bottom of 6 is still inside a surface 6 high, while the
    // right of 11 below is past the width of 10.
    const plat::Rect inside{2, 3, 5, 6};
    ASSERT_EQ(surface->LockRect(part, &inside, 0), plat::GFX_OK);
    // The part starts 3 rows of 20 bytes and 2 pixels of 2 bytes into the surface, 64 bytes in
    // all. The whole lock is still held, so both pointers lie in the same memory.
    EXPECT_EQ(static_cast<uint8_t*>(part.bits) - static_cast<uint8_t*>(whole.bits), 3 * 20 + 2 * 2);
    const plat::Rect outside{2, 3, 11, 6};
    EXPECT_EQ(surface->LockRect(part, &outside, 0), plat::GFXERR_INVALIDCALL);
    EXPECT_EQ(surface->UnlockRect(), plat::GFX_OK);

    plat::GfxSurface* target = nullptr;
    ASSERT_EQ(d.device->GetRenderTarget(&target), plat::GFX_OK);
    plat::LockedRect locked;
    EXPECT_EQ(target->LockRect(locked, nullptr, 0), plat::GFXERR_INVALIDCALL) << "the back buffer stays on the card";
    target->Release();
    surface->Release();
}

TEST(GfxImageSurfaceTest, CopiesAreCheckedAgainstTheSourceAndCutToTheTarget) {
    ImageSurfaceDevice d;
    plat::GfxSurface* surface = nullptr;
    ASSERT_EQ(d.device->CreateImageSurface(100, 50, plat::FMT_X8R8G8B8, &surface), plat::GFX_OK);
    plat::GfxSurface* target = nullptr;
    ASSERT_EQ(d.device->GetRenderTarget(&target), plat::GFX_OK);
    // The target's size is read from the device, so the corner case fits whatever size it was
    // given.
    const int32_t w = static_cast<int32_t>(d.render.device->GetPresentParameters().backBufferWidth);
    const int32_t h = static_cast<int32_t>(d.render.device->GetPresentParameters().backBufferHeight);
    // Kept in a named string because the table below stores only its c_str pointer. From 40 by 20
    // before the corner, that much of the source is left.
    const std::string corner = "CopyRect 0 0 40 20 to " + std::to_string(w - 40) + " " + std::to_string(h - 20);
    // A target point off the top left cuts the source by the same amount: (10,5) sent to (-20,-30)
    // starts at (30,35) and lands at (0,0). A source rectangle that is empty or leaves the surface
    // is refused, not cut.
    const struct {
        plat::Rect rect;
        plat::Point point;
        const char* traced;  // null: refused
    } cases[] = {
        {{0, 0, 100, 50}, {270, 215}, "CopyRect 0 0 100 50 to 270 215"},
        {{0, 0, 100, 50}, {w - 40, h - 20}, corner.c_str()},
        {{10, 5, 60, 45}, {-20, -30}, "CopyRect 30 35 60 45 to 0 0"},
        {{0, 0, 101, 50}, {0, 0}, nullptr},
        {{5, 5, 5, 10}, {0, 0}, nullptr},
        {{-1, 0, 10, 10}, {0, 0}, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the one line expected is its own and a refused copy shows
        // none.
        d.device->ClearTrace();
        const plat::GfxResult result = d.device->CopyRects(surface, &c.rect, 1, target, &c.point);
        const auto lines = d.device->TraceLinesStartingWith("CopyRect ");
        if (!c.traced) {
            EXPECT_EQ(result, plat::GFXERR_INVALIDCALL);
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(result, plat::GFX_OK);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.traced);
        }
    }
    d.device->ClearTrace();
    // No rectangles and no points mean the full 100 by 50, placed at the target's origin.
    EXPECT_EQ(d.device->CopyRects(surface, nullptr, 0, target, nullptr), plat::GFX_OK) << "the whole surface";
    EXPECT_EQ(d.device->TraceLinesStartingWith("CopyRect "), std::vector<std::string>{"CopyRect 0 0 100 50 to 0 0"});
    EXPECT_EQ(d.device->CopyRects(target, nullptr, 0, target, nullptr), plat::GFXERR_INVALIDCALL) << "not an image";
    EXPECT_EQ(d.device->CopyRects(surface, nullptr, 0, surface, nullptr), plat::GFXERR_INVALIDCALL) << "not the target";
    // Both surfaces are released while d, and with it the device, still exists.
    target->Release();
    surface->Release();
}

}  // namespace gfx_image_surface_test
