// Full-screen pictures cut into 256 x 256 tiles and drawn scaled to the mode, and the section
// brackets of ".pi2" model texts.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "ImageWriters.h"
#include "RenderDeviceTestSupport.h"

#include "Core/MemTrack.h"
#include "render/FullScreenImage.h"
#include "render/Pi2Sections.h"
#include "render/TextureDevice.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "shell/gui/GUIDeviceRenderer.h"
#include "shell/gui/GUIPicture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes pictures of known size and colour under the fixture's root directory, loads them through
// CFullScreenImage or the GUI's renderer, and checks the tiles, the pages they add to a
// CTextureManager and the calls they make on a null render device. The device has to exist before
// a picture is loaded. A picture's tiles stay counted in the manager until they are released, so
// the tests compare counts before and after. The section reader at the end stands apart from the
// fixture and works on plain strings through a cursor.
class FullScreenImageTest : public filetest::FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on to use
        // textures_ before it is made.
        ASSERT_EQ(device_.Create(NullAdapterConfig()), 1);
        MEM_OWNER("FullScreenImageTest", "SetUp");
        textures_ = std::make_unique<CTextureManager>();
    }
    void WritePicture(const std::string& name, uint32_t width, uint32_t height)
    {
        std::vector<uint32_t> texels(static_cast<size_t>(width) * height);
        for (uint32_t y = 0; y < height; ++y) {
            // Red carries the low byte of the column and blue that of the row; green stays 0. The
            // pattern repeats every 256 texels, so a colour also gives the place inside a tile:
            // column 300 has red 44.
            for (uint32_t x = 0; x < width; ++x) texels[y * width + x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF);
        }
        filetest::WriteBytes(root_ + "/" + name, imagefile::Bmp24(width, height, texels));
    }

    NullRenderDevice device_;
    // Declared after the device so that it is destroyed first: members go in reverse order of
    // declaration.
    std::unique_ptr<CTextureManager> textures_;
};

TEST_F(FullScreenImageTest, A640By480PictureMakesSixTilesColumnByColumn)
{
    WritePicture("Back.bmp", 640, 480);
    CFullScreenImage picture(device_.device.get(), nullptr, textures_.get());
    ASSERT_EQ(picture.LoadImageA("Back.bmp", nullptr), 1);
    ASSERT_EQ(picture.TileCount(), 6);
    // Corners are inclusive and the tiles run down a column before moving right. 640 gives columns
    // starting at 0, 256 and 512, the last 128 wide; 480 gives rows starting at 0 and 256, the
    // last 224 high.
    const float expected[6][4] = {{0, 0, 255, 255},   {0, 256, 255, 479},   {256, 0, 511, 255},
                                  {256, 256, 511, 479}, {512, 0, 639, 255}, {512, 256, 639, 479}};
    for (int i = 0; i < 6; ++i) {
        const CFullScreenImage::Tile& t = picture.GetTile(i);
        EXPECT_EQ(t.x0, expected[i][0]) << i;
        EXPECT_EQ(t.y0, expected[i][1]) << i;
        EXPECT_EQ(t.x1, expected[i][2]) << i;
        EXPECT_EQ(t.y1, expected[i][3]) << i;
        ASSERT_NE(t.page, nullptr);
        ASSERT_NE(t.page->texture, nullptr);
        EXPECT_EQ(t.page->format, plat::FMT_R5G6B5);
        EXPECT_TRUE(t.page->flags & TEXFLAG_IMAGE_TILE);
    }
    EXPECT_EQ(picture.GetTile(4).page->width, 128u);   // 128 wide in a 128-wide texture
    EXPECT_EQ(picture.GetTile(1).page->height, 256u);  // 224 high in a 256-high texture
    // The coordinate stops where the picture does: 224 / 256 = 0.875 here, while 128 columns fill
    // a 128-wide texture up to 1.0.
    EXPECT_FLOAT_EQ(picture.GetTile(1).v1, 0.875f);
    EXPECT_FLOAT_EQ(picture.GetTile(4).u1, 1.0f);

    // A texel keeps its colour in 16 bits: column 300, row 10 of the picture lies in tile 2.
    plat::LockedRect locked;
    plat::GfxTexture* texture = picture.GetTile(2).page->texture;
    texture->LockRect(0, locked, nullptr, plat::LOCK_READONLY);
    // The pitch counts bytes, hence the halving for 16-bit texels; 44 is 300 - 256, the column
    // inside the tile.
    const uint16_t texel = static_cast<const uint16_t*>(locked.bits)[10 * locked.pitch / 2 + 44];
    texture->UnlockRect(0);
    // 44 >> 3 puts 5 in the red bits and 10 >> 3 puts 1 in the blue ones: 0x2801.
    EXPECT_EQ(texel, static_cast<uint16_t>((300 & 0xFF) >> 3 << 11 | (10 >> 3)));

    const int pages = textures_->Count();
    picture.ReleaseTiles();
    EXPECT_EQ(picture.TileCount(), 0);
    EXPECT_EQ(textures_->Count(), pages - 6);
}

TEST_F(FullScreenImageTest, DrawingScalesToTheModeWithBilinearFilteringOnlyWhenScaled)
{
    ASSERT_EQ(device_.device->GetWidth(), 800);
    WritePicture("Small.bmp", 640, 480);
    WritePicture("Exact.bmp", 800, 600);
    for (const char* name : {"Small.bmp", "Exact.bmp"}) {
        CFullScreenImage picture(device_.device.get(), nullptr, textures_.get());
        ASSERT_EQ(picture.LoadImageA(name, nullptr), 1);
        // Filtering is switched off before the trace is cleared, so a linear filter line found
        // afterwards comes from Draw itself.
        device_.device->SetBilinearFiltering(0);
        device_.ClearTrace();
        picture.Draw(255);
        const bool scaled = std::string(name) == "Small.bmp";
        EXPECT_EQ(device_.Lines(StageLine(0, plat::TSS_MINFILTER, plat::TEXF_LINEAR)).size(), scaled ? 1u : 0u) << name;
        // One draw for each tile: 6 for the 640 x 480 picture, and 4 columns by 3 rows, so 12, for
        // the 800 x 600 one.
        EXPECT_EQ(device_.Lines("DrawPrimitiveUP 6 2 28").size(), static_cast<size_t>(picture.TileCount()));
        picture.ReleaseTiles();
    }
}

// The GUI's renderer puts a picture's tiles into whichever world texture manager is current when
// it loads the picture (an environment reset replaces the manager), and reports the size of a
// page's texture as the device made it.
TEST_F(FullScreenImageTest, GuiRendererLoadsPicturesIntoTheCurrentWorldManager)
{
    WritePicture("Back.bmp", 640, 480);
    MEM_OWNER("FullScreenImageTest", "GuiRenderer");
    auto replacement = std::make_unique<CTextureManager>();
    CTextureManager* current = textures_.get();
    // The renderer is given the address of the pointer, not the manager, so assigning current
    // further down is enough to redirect the next load.
    CGUIDeviceRenderer renderer(device_.device.get(), nullptr, nullptr, &current);
    const int firstBefore = textures_->Count();
    const int secondBefore = replacement->Count();
    CGUIPicture* first = renderer.LoadPicture("Back.bmp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(textures_->Count(), firstBefore + 6);
    current = replacement.get();
    CGUIPicture* second = renderer.LoadPicture("Back.bmp");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(replacement->Count(), secondBefore + 6);
    EXPECT_EQ(textures_->Count(), firstBefore + 6);

    CTexturePage* page = nullptr;
    for (int i = 0; i < replacement->Count() && !page; ++i) {
        CTexturePage* candidate = replacement->GetTexturePage(i);
        if (candidate && candidate->texture) page = candidate;
    }
    ASSERT_NE(page, nullptr);
    // False sizes in the page make sure the answer is read from the texture; a renderer that
    // returned the page's own fields would give 1 x 1.
    page->width = 1;
    page->height = 1;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(renderer.GetTextureSize(page, width, height));
    EXPECT_GE(width, 128u);
    EXPECT_GE(height, 128u);

    MEM_OWNER("FullScreenImageTest", "GuiRenderer");
    // Both pictures go before the replacement manager does, as the second one's tiles are pages in
    // it.
    delete second;
    MEM_OWNER("FullScreenImageTest", "GuiRenderer");
    delete first;
    MEM_OWNER("FullScreenImageTest", "GuiRenderer");
    replacement.reset();
}

TEST_F(FullScreenImageTest, LargePicturesGetAllTheirTilesAndBadFilesAreRefused)
{
    WritePicture("Wide.bmp", 1280, 1024);
    CFullScreenImage picture(device_.device.get(), nullptr, textures_.get());
    ASSERT_EQ(picture.LoadImageA("Wide.bmp", nullptr), 1);
    // 1280 / 256 = 5 columns and 1024 / 256 = 4 rows, with no part tiles.
    EXPECT_EQ(picture.TileCount(), 20);
    picture.ReleaseTiles();

    filetest::ReportCatcher reports;
    filetest::WriteBytes(root_ + "/Grey.bmp", imagefile::Bmp8(4, 4, {0xFF000000u}, std::vector<uint8_t>(16, 0)));
    EXPECT_EQ(picture.LoadImageA("Grey.bmp", nullptr), 0);
    EXPECT_TRUE(reports.Contains("illegal bit depth"));
    EXPECT_EQ(picture.LoadImageA("Missing.bmp", nullptr), 0);
    EXPECT_TRUE(reports.Contains("Unable to load bmp file"));
    // The earlier tiles were released above, so a count of 0 shows that neither refused file left
    // a tile behind.
    EXPECT_EQ(picture.TileCount(), 0);

    filetest::WriteBytes(root_ + "/Shot.png", imagefile::Png(300, 10, std::vector<uint32_t>(3000, 0xFFFF0000u)));
    ASSERT_EQ(picture.LoadImageA("Shot.png", nullptr), 1);
    // 300 columns need a full tile and one of 44. The same object loads again after its two
    // failures.
    EXPECT_EQ(picture.TileCount(), 2);
    picture.ReleaseTiles();
}

TEST(Pi2SectionsTest, BracketsAreCheckedAndABadEndIsReported)
{
    const char* text = "MESH { NAME Box { } } oops";
    const char* cursor = text;
    char label[32];
    EXPECT_EQ(ReadSectionStart(&cursor, label, sizeof label), 1);
    EXPECT_STREQ(label, "MESH");
    // "NAME" matches, but "Box" stands where the brace must be.
    EXPECT_EQ(ReadNamedSectionStart(&cursor, "NAME"), 0);
    filetest::ReportCatcher reports;
    const char* ends = "} x";
    // The first call consumes the brace; the second meets "x", returns 0 and reports the id it was
    // passed in hexadecimal.
    EXPECT_EQ(ReadSectionEnd(&ends, 0xAB), 1);
    EXPECT_EQ(ReadSectionEnd(&ends, 0xAB), 0);
    EXPECT_TRUE(reports.Contains("Error reading end section in PI2 file 0xAB"));
    const char* box = "Box { }";
    EXPECT_EQ(ReadNamedSectionStart(&box, "Box"), 1);
    EXPECT_EQ(ReadSectionEnd(&box, 1), 1);
}

}  // namespace
