// The platform's texture-file helpers and strip builder: DXT blocks, box-filtered mips, colour
// keys, format conversion, and strips that keep every triangle with its winding.
#include <gtest/gtest.h>

#include "ImageWriters.h"

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/NullGfx.h"
#include "platform/image/Dxt.h"
#include "platform/image/ImageFile.h"
#include "platform/image/PixelFormats.h"
#include "platform/image/TextureFromFile.h"
#include "platform/strips/Strips.h"
#include "render/VertexBuffer.h"
#include "GeometryTestSupport.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace {

using geomtest::Canonical;
using geomtest::Triangle;
using geomtest::ListTriangles;


// Checks the image helpers and the strip builder on inputs small enough for exact texels and
// indices to be worked out by hand. The codec tests call the encoders and decoders directly,
// mostly as round trips. The texture tests build files in memory with imagefile, create textures
// from them on a null device and read the levels back through locks. The strip tests use
// StripToList to turn strips into triangle lists again, after checking its own rules on a short
// strip.
TEST(DxtTest, BlocksDecodeAndSolidColoursSurviveEncoding)
{
    // c0 = pure red, c1 = pure blue; the first row's indices are 0, 1, 2, 3, the others 0.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    // Colours are 565 words, low byte first, so 0x00, 0xF8 is 0xF800. Indices start at the low
    // bits: 0xE4 is 11 10 01 00, giving texel 0 index 0 and texel 3 index 3.
    uint32_t texels[16];
    plat::DecodeDxtBlock(plat::FMT_DXT1, block, texels);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[1], 0xFF0000FFu);
    EXPECT_EQ(texels[4 + 0], 0xFFFF0000u);
    const uint8_t rowBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0x1B, 0, 0, 0};  // row 0: 3, 2, 1, 0
    plat::DecodeDxtBlock(plat::FMT_DXT1, rowBlock, texels);
    EXPECT_EQ(texels[3], 0xFFFF0000u);
    EXPECT_EQ(texels[2], 0xFF0000FFu);
    // Index 2 is (2 * c0 + c1) / 3, as c0 is the larger word: red 2 * 255 / 3 = 170 (0xAA), blue
    // 255 / 3 = 85 (0x55).
    EXPECT_EQ(texels[1], 0xFFAA0055u);  // two thirds of the way to red

    for (uint32_t format : {plat::FMT_DXT1, plat::FMT_DXT3, plat::FMT_DXT5}) {
        uint32_t in[16];
        // Two rows of opaque green above two of red at alpha 128. Both colours are exact in 565,
        // so they are compared without tolerance.
        for (int i = 0; i < 16; ++i) in[i] = (i < 8) ? 0xFF00FF00u : 0x80FF0000u;
        uint8_t encoded[16];
        plat::EncodeDxtBlock(format, in, encoded);
        uint32_t out[16];
        plat::DecodeDxtBlock(format, encoded, out);
        EXPECT_EQ(out[0] & 0xFFFFFF, 0x00FF00u) << format;
        EXPECT_EQ(out[15] & 0xFFFFFF, 0xFF0000u) << format;
        if (format == plat::FMT_DXT1) {
            EXPECT_EQ(out[15] >> 24, 0xFFu);  // alpha 128 is kept opaque
        } else {
            // DXT3 has 4 alpha bits, in steps of 17, so 128 comes back as 119 or 136, at most 9
            // away.
            EXPECT_NEAR(static_cast<int>(out[15] >> 24), 0x80, 9) << format;
        }
    }
    uint32_t clear[16];
    std::fill(clear, clear + 16, 0x00000000u);
    // One opaque texel among clear ones calls for DXT1's three-colour mode, where index 3 decodes
    // to transparent black.
    clear[0] = 0xFFFFFFFFu;
    uint8_t encoded[8];
    plat::EncodeDxtBlock(plat::FMT_DXT1, clear, encoded);
    plat::DecodeDxtBlock(plat::FMT_DXT1, encoded, texels);
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    EXPECT_EQ(texels[5], 0u);
}

TEST(PixelFormatTest, LevelsRoundTripThroughTheWorkingForm)
{
    const std::vector<uint32_t> argb = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFFFFFFFFu};
    for (uint32_t format : {plat::FMT_A8R8G8B8, plat::FMT_A4R4G4B4, plat::FMT_A1R5G5B5, plat::FMT_R5G6B5,
                            plat::FMT_R8G8B8, plat::FMT_A8}) {
        std::vector<uint8_t> level;
        ASSERT_TRUE(plat::EncodeLevel(format, argb, 2, 2, level)) << format;
        std::vector<uint32_t> back;
        ASSERT_TRUE(plat::DecodeLevel(format, level.data(), level.size(), 2, 2, nullptr, back)) << format;
        // A8 stores no colour, so its texels come back black with their alpha. For the others
        // alpha is not compared, since R5G6B5 and R8G8B8 have none.
        if (format == plat::FMT_A8) {
            EXPECT_EQ(back[1], 0x80000000u);
        } else {
            EXPECT_EQ(back[0] & 0xFFFFFF, 0xFF0000u) << format;
            EXPECT_EQ(back[3] & 0xFFFFFF, 0xFFFFFFu) << format;
        }
    }
    // Four R5G6B5 texels need 8 bytes, so 3 must be refused.
    std::vector<uint8_t> shortLevel(3);
    std::vector<uint32_t> out;
    EXPECT_FALSE(plat::DecodeLevel(plat::FMT_R5G6B5, shortLevel.data(), shortLevel.size(), 2, 2, nullptr, out));

    std::vector<uint32_t> half;
    uint32_t w = 0, h = 0;
    // Two black and two white texels average 510 / 4 = 127.5, rounded up to 128 (0x80); alpha
    // stays 255.
    plat::BoxHalve({0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u}, 2, 2, half, w, h);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_EQ(half[0], 0xFF808080u);
}

class TextureFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        plat::NullGfxConfig config;
        config.adapters.push_back(plat::DefaultNullAdapter());
        object_ = new plat::NullGfxObject(config, nullptr);
        plat::PresentParameters parameters;
        parameters.backBufferWidth = 64;
        parameters.backBufferHeight = 64;
        ASSERT_EQ(object_->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, 0, parameters, &device_), plat::GFX_OK);
    }
    void TearDown() override
    {
        // The device goes before the object that created it.
        device_->Release();
        object_->Release();
    }
    plat::NullGfxObject* object_ = nullptr;
    plat::GfxDevice* device_ = nullptr;
};

TEST_F(TextureFileTest, ColourKeyClearsMatchingTexelsAndMipsAreBoxFiltered)
{
    std::vector<uint32_t> texels = {0xFFFF00FFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const std::vector<uint8_t> file = imagefile::Tga(2, 2, 32, texels);
    plat::TextureFileOptions options;
    options.format = plat::FMT_A8R8G8B8;
    // 0 asks for the whole chain: 2 x 2 and 1 x 1.
    options.mipLevels = 0;
    options.colourKey = 0xFFFF00FFu;
    plat::GfxTexture* texture = nullptr;
    std::string error;
    ASSERT_EQ(plat::CreateTextureFromFileInMemory(device_, file.data(), file.size(), options, &texture, nullptr, &error),
              plat::GFX_OK)
        << error;
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    plat::LockedRect locked;
    texture->LockRect(0, locked, nullptr, plat::LOCK_READONLY);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[0], 0u);
    texture->UnlockRect(0);
    // 3 * 255 / 4 gives 191 (0xBF) in all channels. Red and blue would be 0xFF if the mip were
    // made before the key cleared the magenta texel, so the key has to come first.
    texture->LockRect(1, locked, nullptr, plat::LOCK_READONLY);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[0], 0xBFBFBFBFu);  // three white, one clear
    texture->UnlockRect(1);
    texture->Release();
}

TEST_F(TextureFileTest, CompressedFilesGetTheirMissingLevelsAndCanBeResized)
{
    imagefile::DdsSpec spec;
    spec.width = spec.height = 8;
    spec.fourCC = plat::FMT_DXT1;
    const std::vector<uint8_t> file = imagefile::Dds(spec, {imagefile::LevelDxt1(8, 8, 0x07E0)});
    plat::TextureFileOptions options;
    options.mipLevels = 0;
    plat::GfxTexture* texture = nullptr;
    ASSERT_EQ(plat::CreateTextureFromFileInMemory(device_, file.data(), file.size(), options, &texture, nullptr, nullptr),
              plat::GFX_OK);
    EXPECT_EQ(texture->GetFormat(), plat::FMT_DXT1);
    // Sides 8, 4, 2 and 1: one level from the file, three made while loading.
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    for (uint32_t level = 0; level < 4; ++level) {
        plat::LockedRect locked;
        texture->LockRect(level, locked, nullptr, plat::LOCK_READONLY);
        std::vector<uint32_t> argb;
        // A block covers 4 x 4 texels, so the 2 x 2 and 1 x 1 levels still take a whole 8-byte
        // block.
        const size_t bytes = plat::LevelSize(plat::FMT_DXT1, texture->LevelWidth(level), texture->LevelHeight(level));
        ASSERT_TRUE(plat::DecodeLevel(plat::FMT_DXT1, static_cast<const uint8_t*>(locked.bits), bytes,
                                      texture->LevelWidth(level), texture->LevelHeight(level), nullptr, argb));
        EXPECT_EQ(argb[0], 0xFF00FF00u) << level;
        texture->UnlockRect(level);
    }
    // Released here because the second load overwrites the pointer.
    texture->Release();

    options.width = 4;
    options.height = 2;
    options.mipLevels = 1;
    options.format = plat::FMT_R5G6B5;
    ASSERT_EQ(plat::CreateTextureFromFileInMemory(device_, file.data(), file.size(), options, &texture, nullptr, nullptr),
              plat::GFX_OK);
    EXPECT_EQ(texture->GetWidth(), 4u);
    EXPECT_EQ(texture->GetHeight(), 2u);
    texture->Release();
}

TEST(StripTest, StripToListKeepsEveryWindowWithTwoDifferentIndicesOnly)
{
    // (a, a, b, c, d, d): windows (a a b) and (c d d) are joins; (a b c) is odd and swapped.
    const uint16_t a = 0, b = 1, c = 2, d = 3;
    const uint16_t strip[6] = {a, a, b, c, d, d};
    std::vector<uint16_t> list;
    StripToList(strip, 6, list);
    // The window's place in the strip decides the swap, not the number of triangles kept: (a b c)
    // is the first one kept but sits at window 1, so it comes out as (b a c).
    EXPECT_EQ(list, (std::vector<uint16_t>{b, a, c, b, c, d}));
}

TEST(StripTest, BuiltStripsKeepTheTrianglesAndTheirWinding)
{
    // A 4 x 4 grid of quads, two triangles each, plus one separate triangle.
    std::vector<uint16_t> list;
    auto at = [](int x, int y) { return static_cast<uint16_t>(y * 5 + x); };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Both halves have the same winding: their shared edge runs one way in the first and
            // back in the second.
            list.insert(list.end(), {at(x, y), at(x + 1, y), at(x, y + 1)});
            list.insert(list.end(), {at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    // Shares no vertex with the grid, so the strip can reach it only through joining windows.
    list.insert(list.end(), {25, 26, 27});
    const uint32_t vertexCount = 29;  // vertex 28 is used by nothing

    plat::StripResult result;
    ASSERT_TRUE(plat::BuildStrip(list.data(), static_cast<uint32_t>(list.size()), vertexCount, 16, result));
    ASSERT_EQ(result.remap.size(), vertexCount);
    // 29 different values mean that no two vertices share a new index, and that unused vertex 28
    // gets one too.
    EXPECT_EQ(std::set<uint16_t>(result.remap.begin(), result.remap.end()).size(), vertexCount);
    std::vector<uint16_t> back;
    StripToList(result.strip.data(), static_cast<uint32_t>(result.strip.size()), back);
    std::vector<uint16_t> expected;
    // The strip uses the new vertex numbers, so the original list is renumbered before the
    // comparison.
    for (uint16_t i : list) expected.push_back(result.remap[i]);
    EXPECT_EQ(ListTriangles(back), ListTriangles(expected));

    // Four indices are not a whole number of triangles, and below, index 40 lies beyond the 29
    // vertices.
    EXPECT_FALSE(plat::BuildStrip(list.data(), 4, vertexCount, 16, result));
    const uint16_t beyond[3] = {0, 1, 40};
    EXPECT_FALSE(plat::BuildStrip(beyond, 3, vertexCount, 16, result));
}

}  // namespace
