// Texture pages and their manager on the null graphics device: the format rules per file kind
// and device capability, the mip colour fade on a 16-bit texture, cube textures, refusal of a
// truncated DDS, name sharing and the object file's texture list. The texture files are written
// from the formats' header tables (ImageWriters.h).
#include <gtest/gtest.h>

#include "EvoWriter.h"
#include "FileTestSupport.h"
#include "ImageWriters.h"

#include "Core/Hash.h"
#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/NullGfx.h"
#include "platform/image/ImageFile.h"
#include "platform/image/PixelFormats.h"
#include "render/TextureDevice.h"
#include "render/TextureManager.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using filetest::ReportCatcher;
using namespace imagefile;

// Gives each test a null device made from the default adapter. A test that needs other
// capabilities calls MakeDevice again with its own adapter. The texture code reaches the device
// through SetTextureDevice, so that pointer has to follow each change.
class TextureTest : public filetest::FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        MakeDevice(plat::DefaultNullAdapter());
    }
    void TearDown() override
    {
        DropDevice();
        FileLayerTest::TearDown();
    }

    void MakeDevice(const plat::GfxAdapter& adapter)
    {
        // Releases the pair from an earlier call, since the two pointers are overwritten below.
        DropDevice();
        plat::NullGfxConfig config;
        config.adapters.push_back(adapter);
        object_ = new plat::NullGfxObject(config, nullptr);
        plat::PresentParameters parameters;
        parameters.backBufferWidth = 640;
        parameters.backBufferHeight = 480;
        parameters.backBufferFormat = plat::FMT_X8R8G8B8;
        // A failed ASSERT leaves only this function and not the calling test. The texture device
        // then stays null, as DropDevice set it.
        ASSERT_EQ(object_->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, plat::CREATE_HARDWARE_VERTEXPROCESSING,
                                        parameters, &device_),
                  plat::GFX_OK);
        SetTextureDevice(device_);
    }
    void DropDevice()
    {
        // The shared pointer is cleared first, so the texture code holds no pointer to a released
        // device. The device goes before the object that created it, and the null assignments let
        // this run twice in a row.
        SetTextureDevice(nullptr);
        if (device_ != nullptr) device_->Release();
        device_ = nullptr;
        if (object_ != nullptr) object_->Release();
        object_ = nullptr;
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { filetest::WriteBytes(root_ + "/" + name, bytes); }

    // The texels of a level of a texture as ARGB.
    static std::vector<uint32_t> Texels(plat::GfxTexture* texture, uint32_t level)
    {
        plat::LockedRect locked;
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_EQ(texture->LockRect(level, locked, nullptr, plat::LOCK_READONLY), plat::GFX_OK);
        const uint32_t w = texture->LevelWidth(level), h = texture->LevelHeight(level);
        std::vector<uint32_t> argb;
        // The row count comes from LevelRows and not from the height, because a block-compressed
        // format stores one row of blocks for four rows of texels.
        const size_t bytes = static_cast<size_t>(locked.pitch) * plat::LevelRows(texture->GetFormat(), h);
        // Decoding copies the texels into argb before the unlock, after which the locked bits may
        // no longer be read.
        plat::DecodeLevel(texture->GetFormat(), static_cast<const uint8_t*>(locked.bits), bytes, w, h, nullptr, argb);
        texture->UnlockRect(level);
        return argb;
    }

    plat::NullGfxObject* object_ = nullptr;
    plat::GfxDevice* device_ = nullptr;
};

std::vector<uint32_t> Solid(uint32_t count, uint32_t argb) { return std::vector<uint32_t>(count, argb); }

TEST_F(TextureTest, FormatRulesByFileKindAndFlags)
{
    Write("p.png", Png(4, 4, Solid(16, 0x80FF0000u)));
    Write("t24.tga", Tga(4, 4, 24, Solid(16, 0xFF00FF00u)));
    Write("t32.tga", Tga(4, 4, 32, Solid(16, 0x4000FF00u)));
    Write("b.bmp", Bmp24(4, 4, Solid(16, 0xFF0000FFu)));
    // All sixteen texels use index 1, the orange entry. The palette checks at the end of the test
    // look at that entry.
    Write("pal.bmp", Bmp8(4, 4, {0xFF000000u, 0xFFFF8000u}, std::vector<uint8_t>(16, 1)));
    DdsSpec dxt;
    dxt.fourCC = plat::FMT_DXT1;
    Write("d.dds", Dds(dxt, {LevelDxt1(4, 4, 0xF800)}));

    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t format;
        uint32_t hasAlpha;
    };
    // TEXFLAG_KEEP_ALPHA also changes images without alpha: the 24-bit TGA and the bitmap stay at
    // 24 bits instead of dropping to R5G6B5. For these two hasAlpha follows the kind of file and
    // not the texels: the 24-bit TGA counts as 1 and the bitmap as 0.
    const Case cases[] = {
        {"p", 0, plat::FMT_A4R4G4B4, 1},
        {"p", TEXFLAG_KEEP_ALPHA, plat::FMT_A8R8G8B8, 1},
        {"p", TEXFLAG_ALPHA_MAP, plat::FMT_A8, 1},
        {"t24", 0, plat::FMT_R5G6B5, 1},
        {"t24", TEXFLAG_KEEP_ALPHA, plat::FMT_R8G8B8, 1},
        {"t32", TEXFLAG_KEEP_ALPHA, plat::FMT_A8R8G8B8, 1},
        {"b", 0, plat::FMT_R5G6B5, 0},
        {"b", TEXFLAG_KEEP_ALPHA, plat::FMT_R8G8B8, 0},
        {"pal", 0, plat::FMT_P8, 0},
        {"d", 0, plat::FMT_DXT1, 0},
    };
    for (const Case& c : cases) {
        // Each row needs a new manager, because pages are shared by name. A second "p" in the same
        // manager would return the page made for the row before.
        CTextureManager textures;
        CTexturePage* page = textures.AddTexture(c.name, c.flags);
        ASSERT_EQ(page->Load(), 1) << c.name << " " << c.flags;
        EXPECT_EQ(page->format, c.format) << c.name << " " << c.flags;
        EXPECT_EQ(page->hasAlpha, c.hasAlpha) << c.name;
        EXPECT_EQ(page->width, 4u);
    }
    // The palettised bitmap got a device palette and kept its indices.
    CTextureManager textures;
    CTexturePage* pal = textures.AddTexture("pal", 0);
    ASSERT_EQ(pal->Load(), 1);
    // The field is the number of a device palette and is used as such below.
    EXPECT_GE(pal->palette, 0);
    plat::PaletteEntry entries[256];
    device_->GetPaletteEntries(static_cast<uint32_t>(pal->palette), entries);
    EXPECT_EQ(entries[1].red, 0xFF);
    EXPECT_EQ(entries[1].green, 0x80);
    EXPECT_EQ(entries[1].flags, 255);
}

TEST_F(TextureTest, FormatsTheDeviceLacksAreReplacedByOnesItHas)
{
    // A card of the time without compressed textures, 24-bit textures or 4-bit alpha.
    plat::GfxAdapter adapter = plat::DefaultNullAdapter();
    adapter.textureFormats = {plat::FMT_A8R8G8B8, plat::FMT_X8R8G8B8, plat::FMT_R5G6B5, plat::FMT_A1R5G5B5};
    MakeDevice(adapter);
    DdsSpec dxt;
    dxt.fourCC = plat::FMT_DXT1;
    Write("d.dds", Dds(dxt, {LevelDxt1(4, 4, 0xF800)}));
    Write("t24.tga", Tga(4, 4, 24, Solid(16, 0xFF00FF00u)));
    Write("p.png", Png(4, 4, Solid(16, 0xFF0000FFu)));

    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t format;
        uint32_t texel;
    };
    // Without the adapter's limits these files would become DXT1, R8G8B8 and A4R4G4B4. The colour
    // channels are either empty or full, so they survive five or six bits exactly: 31 widens back
    // to 255, and the texels can be compared for equality.
    const Case cases[] = {
        {"d", 0, plat::FMT_A1R5G5B5, 0xFFFF0000u},
        {"t24", TEXFLAG_KEEP_ALPHA, plat::FMT_X8R8G8B8, 0xFF00FF00u},
        {"p", 0, plat::FMT_A8R8G8B8, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        CTextureManager textures;
        CTexturePage* page = textures.AddTexture(c.name, c.flags);
        ASSERT_EQ(page->Load(), 1) << c.name;
        EXPECT_EQ(page->format, c.format) << c.name;
        EXPECT_EQ(Texels(page->texture, 0)[5], c.texel) << c.name;
    }
    // Power-of-two cards get a power-of-two texture.
    adapter.caps.textureCaps |= plat::PTEXTURECAPS_POW2;
    // The adapter is copied into the device's configuration, so the new capability takes effect
    // only with a new device.
    MakeDevice(adapter);
    Write("odd.tga", Tga(5, 3, 32, Solid(15, 0xFF123456u)));
    CTextureManager textures;
    CTexturePage* odd = textures.AddTexture("odd", TEXFLAG_KEEP_ALPHA);
    ASSERT_EQ(odd->Load(), 1);
    // Flat textures are rounded up, 5 x 3 to 8 x 4. Cube textures are rounded down instead, as the
    // cube test shows.
    EXPECT_EQ(odd->width, 8u);
    EXPECT_EQ(odd->height, 4u);
}

TEST_F(TextureTest, MipFadeOnBlackReachesBlackAfterItsLevels)
{
    DdsSpec spec;
    spec.width = spec.height = 32;
    spec.pixelFlags = 0x40;
    spec.bits = 16;
    spec.red = 0xF800;
    spec.green = 0x7E0;
    spec.blue = 0x1F;
    spec.alpha = 0;
    // The file holds the top level alone. The other five, 16, 8, 4, 2 and 1 texels wide, are made
    // on loading, which gives the six levels checked below.
    Write("fade.dds", Dds(spec, {Level565(32, 32, 0xFFFF)}));
    CTextureManager textures;
    CTexturePage* page = textures.AddTexture("fade", TEXFLAG_MIPMAPS | TEXFLAG_FADE_BLACK);
    ASSERT_EQ(page->Load(), 1);
    ASSERT_EQ(page->texture->GetLevelCount(), 6u);
    EXPECT_EQ(page->format, plat::FMT_R5G6B5);
    EXPECT_EQ(Texels(page->texture, 0)[0], 0xFFFFFFFFu);
    EXPECT_EQ(Texels(page->texture, 1)[0], 0xFFFFFFFFu);  // t = 0 at the first fade level
    // The fade runs from level 1 to level 5, so level 3 lies halfway. White's 31 becomes 15 there,
    // which widens to 15 x 8 + 3 = 123, inside the bounds below.
    const uint32_t half = Texels(page->texture, 3)[0];    // t = 0.5
    EXPECT_GT(half & 0xFF, 0x70u);
    EXPECT_LT(half & 0xFF, 0x90u);
    // Level 5 is the last one, where the fade is complete and white has turned fully black.
    for (uint32_t level = 5; level < 6; ++level) {
        for (uint32_t texel : Texels(page->texture, level)) EXPECT_EQ(texel, 0xFF000000u);
    }

    // Grey wins over white and black; without the flag nothing fades.
    CTexturePage* grey = textures.AddTexture("fade2", TEXFLAG_MIPMAPS | TEXFLAG_FADE_GREY | TEXFLAG_FADE_BLACK);
    // Adding "fade" again would return the page that fades to black. A page with another name is
    // made instead and pointed at the same file before it loads.
    grey->SetTextureName("fade");
    ASSERT_EQ(grey->Load(), 1);
    EXPECT_EQ(Texels(grey->texture, 5)[0] & 0xFF, 123u);  // 0.5 x 31 truncated to 15, widened
}

TEST_F(TextureTest, CubeMapsAreChosenByTheirCubeBitsNotTheComplexBit)
{
    DdsSpec cube;
    // An edge of 24 is no power of two. It is kept on the default device and shrinks to 16 on the
    // restricted one further down.
    cube.width = cube.height = 24;
    cube.cube = true;
    std::vector<std::vector<uint8_t>> faces;
    // The blue channel carries the face number, so no two faces have the same bytes.
    for (uint32_t f = 0; f < 6; ++f) faces.push_back(Level8888(24, 24, 0xFF000000u | f));
    Write("sky.dds", Dds(cube, faces));

    // A mipmapped flat texture carries the complex bit too.
    DdsSpec flat;
    flat.width = flat.height = 4;
    flat.mipCount = 3;
    flat.complexBit = true;
    // Each level has its own colour. Levels made from the top one would be 0xFF112233 throughout,
    // so finding 0xFF445566 in level 1 proves that the file's level was used.
    Write("flat.dds", Dds(flat, {Level8888(4, 4, 0xFF112233u), Level8888(2, 2, 0xFF445566u), Level8888(1, 1, 0xFF778899u)}));

    CTextureManager textures;
    CTexturePage* sky = textures.AddTexture("sky", TEXFLAG_MIPMAPS);
    ASSERT_EQ(sky->Load(), 1);
    // The page was added with TEXFLAG_MIPMAPS alone, so loading has to set this flag from what the
    // file contains.
    EXPECT_TRUE(sky->flags & TEXFLAG_CUBE);
    EXPECT_TRUE(sky->texture->IsCube());
    EXPECT_EQ(sky->width, 24u);

    CTexturePage* page = textures.AddTexture("flat", TEXFLAG_MIPMAPS);
    ASSERT_EQ(page->Load(), 1);
    EXPECT_FALSE(page->flags & TEXFLAG_CUBE);
    EXPECT_FALSE(page->texture->IsCube());
    EXPECT_EQ(page->hasAlpha, 1u);  // RGB with alpha
    // The file's own mip levels are used as they are.
    EXPECT_EQ(Texels(page->texture, 1)[0], 0xFF445566u);

    // A card that needs power-of-two cube maps gets the largest power of two below the edge.
    plat::GfxAdapter adapter = plat::DefaultNullAdapter();
    adapter.caps.textureCaps |= plat::PTEXTURECAPS_CUBEMAP_POW2;
    MakeDevice(adapter);
    // The first manager would return the "sky" page it has already loaded, so a new one is needed
    // for a load on the new device.
    CTextureManager again;
    CTexturePage* small = again.AddTexture("sky", TEXFLAG_MIPMAPS);
    ASSERT_EQ(small->Load(), 1);
    EXPECT_EQ(small->width, 16u);
}

TEST_F(TextureTest, TruncatedOrDamagedFilesAreRefusedWithAReport)
{
    DdsSpec spec;
    spec.width = spec.height = 8;
    std::vector<uint8_t> whole = Dds(spec, {Level8888(8, 8, 0xFFFFFFFFu)});
    // The header still promises 8 x 8 texels of four bytes, 256 in all, and ten of them are now
    // gone.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 10);
    Write("cut.dds", cut);
    // Sixty bytes do not even hold the 128-byte DDS header.
    std::vector<uint8_t> header(whole.begin(), whole.begin() + 60);
    Write("header.dds", header);
    DdsSpec cube;
    cube.cube = true;
    // A cube file with one face where six are needed.
    Write("oneface.dds", Dds(cube, {Level8888(4, 4, 0)}));
    Write("junk.png", {0x89, 'P', 'N', 'G', 1, 2, 3});

    for (const char* name : {"cut", "header", "oneface", "junk"}) {
        // The catcher is made anew for each file, so a report about one file cannot satisfy the
        // check for the next.
        ReportCatcher reports;
        CTextureManager textures;
        CTexturePage* page = textures.AddTexture(name, 0);
        EXPECT_EQ(page->Load(), 0) << name;
        // The page itself stays registered after a failed load, but without a texture.
        EXPECT_EQ(page->texture, nullptr) << name;
        EXPECT_FALSE(reports.lines.empty()) << name;
    }
    plat::DecodedImage image;
    std::string error;
    // The decoder is called directly here because its error text gives the reason, which the
    // page's result of 0 does not.
    EXPECT_FALSE(plat::DecodeImageFile(cut.data(), cut.size(), image, error));
    EXPECT_NE(error.find("truncated"), std::string::npos);
}

// Headers that declare far more pixels than their files hold are refused before decoding, which
// would otherwise fill the missing pixels at full size.
TEST_F(TextureTest, DeclaredSizesBeyondWhatTheFileHoldsAreRefusedBeforeDecoding)
{
    // Builds a square TGA of the given total size, with filler bytes behind the 18-byte header.
    // The total must be at least 18, since the whole header is copied in. The side is stored low
    // byte first.
    auto tgaHeader = [](uint8_t imageType, uint16_t side, uint8_t bits, size_t total) {
        std::vector<uint8_t> bytes(total, 0x20);
        const uint8_t head[18] = {0, 0, imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  static_cast<uint8_t>(side), static_cast<uint8_t>(side >> 8),
                                  static_cast<uint8_t>(side), static_cast<uint8_t>(side >> 8), bits, 0x20};
        std::copy(std::begin(head), std::end(head), bytes.begin());
        return bytes;
    };
    std::vector<uint8_t> bigPng = imagefile::Png(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
    // Width and height of the IHDR chunk (its CRC is not checked by the decoder).
    for (int i : {16, 20}) {
        // PNG stores these numbers high byte first, so the four bytes make 0x2020, which is 8224.
        bigPng[i] = 0;
        bigPng[i + 1] = 0;
        bigPng[i + 2] = 0x20;
        bigPng[i + 3] = 0x20;
    }
    std::vector<uint8_t> bigBmp = Bmp24(2, 2, std::vector<uint32_t>(4, 0xFF000000u));
    // BMP stores width at offset 18 and height at 22, low byte first. The upper two bytes of each
    // are still zero from the small original, so both become 0x2020.
    bigBmp[18] = bigBmp[22] = 0x20;
    bigBmp[19] = bigBmp[23] = 0x20;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // 8224 x 8224 texels of three bytes are 202,902,528 bytes, while the TGA rows have ten bytes
    // after their header. Even run-length coded, ten bytes hold only two whole packets of at most
    // 128 texels each.
    const Case cases[] = {
        {"tga", tgaHeader(2, 0x2020, 24, 28)},
        {"rle tga", tgaHeader(10, 0x2020, 24, 28)},
        {"png", bigPng},
        {"bmp", bigBmp},
    };
    for (const Case& c : cases) {
        plat::DecodedImage image;
        std::string error;
        EXPECT_FALSE(plat::DecodeImageFile(c.bytes.data(), c.bytes.size(), image, error)) << c.name;
        // The word "declares" shows that the size check refused the file, and not some later
        // failure in decoding.
        EXPECT_NE(error.find("declares"), std::string::npos) << c.name << ": " << error;
    }
    // A PNG chunk whose length runs past the end of the file (the decoder would size a buffer from
    // it), and one cut before its end chunk.
    std::vector<uint8_t> longChunk = imagefile::Png(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
    // A chunk has twelve bytes around its data: length, type and checksum. The signature takes 8
    // and the IHDR chunk 12 + 13, so the next chunk's length field starts at offset 33.
    const size_t idat = 8 + 12 + 13;  // signature, then the IHDR chunk
    // This is the highest byte of the length, so the chunk now claims more than a billion bytes.
    longChunk[idat] = 0x41;
    std::vector<uint8_t> cutPng = imagefile::Png(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
    // The end chunk carries no data, so its twelve bytes are exactly what is removed.
    cutPng.resize(cutPng.size() - 12);
    for (const std::vector<uint8_t>* png : {&longChunk, &cutPng}) {
        plat::DecodedImage image;
        std::string error;
        EXPECT_FALSE(plat::DecodeImageFile(png->data(), png->size(), image, error));
        EXPECT_NE(error.find("chunk"), std::string::npos) << error;
    }
    // A run-length TGA may stand for many more pixels than its bytes, within the bounds.
    std::vector<uint8_t> runs = tgaHeader(10, 64, 24, 18);
    for (int packet = 0; packet < 32; ++packet) {
        // 0xFF marks a run of 128 texels, and the three bytes after it are their colour. 32
        // packets x 128 = 4096 = 64 x 64, so 128 bytes of packets fill the whole image.
        for (uint8_t byte : {uint8_t{0xFF}, uint8_t{1}, uint8_t{2}, uint8_t{3}}) runs.push_back(byte);
    }
    plat::DecodedImage image;
    std::string error;
    EXPECT_TRUE(plat::DecodeImageFile(runs.data(), runs.size(), image, error)) << error;
    EXPECT_EQ(image.width, 64u);
    // Bytes that are no TGA are not handed to the decoder's other formats.
    const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x00;";
    EXPECT_FALSE(plat::DecodeImageFile(gif.data(), gif.size(), image, error));
}

TEST_F(TextureTest, PagesAreSharedByNameAndCountTheirUsers)
{
    Write("Brick.bmp", Bmp24(2, 2, Solid(4, 0xFF808080u)));
    CTextureManager textures;
    // A new manager already holds one page, "Default" at index 0, so the counts below are one
    // higher than the number of names added.
    EXPECT_EQ(textures.Count(), 1);
    EXPECT_STREQ(textures.GetTexturePage(0)->name, "Default");
    CTexturePage* a = textures.AddTexture("Brick.bmp", TEXFLAG_MIPMAPS);
    CTexturePage* b = textures.AddTexture("BRICK", 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(textures.Count(), 2);
    // The extension plays no part in the lookup, so this is the third user of the same page
    // although no brick.tga was written.
    textures.AddTexture("brick.tga", 0);
    EXPECT_EQ(a->users, 3);
    EXPECT_EQ(a->nameHash, CalcHashNoCase("Brick"));
    EXPECT_EQ(textures.FindTextureByHash(CalcHashNoCase("brick")), a);
    EXPECT_EQ(textures.FindTexture("brick.dds"), a);

    int calls = 0;
    // A lambda without captures can be passed as a plain function pointer, and it may still use a
    // static local. The pointer is set again on each run because calls is a new variable every
    // time.
    static int* counter = nullptr;
    counter = &calls;
    textures.LoadTextures([](int, int, int) { ++*counter; });
    EXPECT_NE(a->texture, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(textures.IsDirty());

    // Removing drops one user. The page goes with its third removal, matching the three adds, so
    // the test afterwards asks the manager and no longer reads through a.
    textures.RemoveTexture(a);
    EXPECT_EQ(a->users, 2);
    EXPECT_NE(a->texture, nullptr);
    textures.RemoveTexture(a);
    textures.RemoveTexture(a);
    EXPECT_EQ(textures.Count(), 1);
    EXPECT_EQ(textures.FindTexture("Brick"), nullptr);

    // The mode applies to pages added after it is set: the flag appears although 0 was passed.
    textures.SetCharacterMode(1);
    EXPECT_TRUE(textures.AddTexture("Face", 0)->flags & TEXFLAG_CHARACTER);
}

TEST_F(TextureTest, OnlyTheLastNameLosesItsExtension)
{
    // A dot in a folder name (either slash) is no extension: the page keeps its whole name.
    struct Case {
        const char* added;
        const char* page;
    };
    // In "Data\v1.2\Wall" the last dot belongs to the folder. Cutting there would leave "Data\v1",
    // so a dot counts only behind the last separator.
    const Case cases[] = {
        {"Wall.dds", "Wall"},
        {"Data\\v1.2\\Wall.dds", "Data\\v1.2\\Wall"},
        {"Data\\v1.2\\Wall", "Data\\v1.2\\Wall"},
        {"/tmp/run.4H9hyZ/fonts/Page0", "/tmp/run.4H9hyZ/fonts/Page0"},
        {"/tmp/run.4H9hyZ/fonts/Page0.png", "/tmp/run.4H9hyZ/fonts/Page0"},
    };
    for (const Case& c : cases) {
        CTextureManager textures;
        const CTexturePage* page = textures.AddTexture(c.added, 0);
        ASSERT_NE(page, nullptr) << c.added;
        EXPECT_STREQ(page->name, c.page) << c.added;
    }
}

TEST_F(TextureTest, TextureListSectionRegistersNamesAndStopsAtABadOne)
{
    ByteWriter w;
    // "Default" is already page 0, and "Wall.dds" and "Wall" are the same page. Four names
    // therefore give three pages, with two users on Wall.
    evo::WriteTextureList(w, {"Default", "Wall.dds", "Floor", "Wall"});
    CTextureManager textures;
    {
        evo::SectionFile file(w.Buffer());
        EXPECT_EQ(textures.ReadTextureList(file.handle()), 1);
    }
    EXPECT_EQ(textures.Count(), 3);
    EXPECT_EQ(textures.FindTexture("Wall")->users, 2);
    EXPECT_TRUE(textures.FindTexture("Floor")->flags & TEXFLAG_MIPMAPS);

    ReportCatcher reports;
    {
        ByteWriter bad;
        // The empty name ends the reading with 0. Names before it stay registered and those after
        // it are not reached, so a failed read leaves part of the list in the manager.
        evo::WriteTextureList(bad, {"Ok", "", "Never"});
        evo::SectionFile file(bad.Buffer());
        EXPECT_EQ(textures.ReadTextureList(file.handle()), 0);
    }
    EXPECT_TRUE(reports.Contains("Bad texture file."));
    EXPECT_NE(textures.FindTexture("Ok"), nullptr);
    EXPECT_EQ(textures.FindTexture("Never"), nullptr);
    {
        ByteWriter other;
        // The names are valid but the section carries another tag, so the reader reports that it
        // found no TEXL section.
        evo::WriteTextureList(other, {"x"}, "TEXX");
        evo::SectionFile file(other.Buffer());
        EXPECT_EQ(textures.ReadTextureList(file.handle()), 0);
    }
    EXPECT_TRUE(reports.Contains("TEXL section not found in .EVO file"));
}

TEST_F(TextureTest, InMemoryBufferHeaderAndFileKinds)
{
    uint8_t* image = nullptr;
    const uint32_t size = CreateTextureBuffer(3, 2, plat::FMT_R5G6B5, &image, nullptr);
    // The buffer is a complete DDS image in memory: a 128-byte header and 12 bytes of texels. Rows
    // are not padded to four bytes, so the pitch at offset 20 is 3 x 2 = 6.
    ASSERT_EQ(size, 128u + 3 * 2 * 2);
    // Joins four bytes, lowest first, as DDS headers are stored. The height comes before the
    // width, at offsets 12 and 16.
    auto word = [&](int offset) { return image[offset] | image[offset + 1] << 8 | image[offset + 2] << 16 | image[offset + 3] << 24; };
    EXPECT_EQ(word(0), 0x20534444);
    EXPECT_EQ(word(8), 0x100F);
    EXPECT_EQ(word(12), 2);
    EXPECT_EQ(word(16), 3);
    EXPECT_EQ(word(20), 6);
    EXPECT_EQ(word(80), 0x40);
    EXPECT_EQ(word(92), 0xF800);
    EXPECT_EQ(word(108), 0x1000);
    // Loading the buffer back shows that the header just written is accepted by the reader and
    // yields the same format.
    plat::GfxTexture* texture = LoadTexture(image, size, nullptr, 0, 0, 100);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFormat(), plat::FMT_R5G6B5);
    texture->Release();
    // The caller still owns the buffer after loading and frees it separately from the texture.
    FreeTextureBuffer(image);

    // The kind is taken from the extension without regard to case, whereas GetImageInfo below gets
    // no name and goes by the bytes.
    EXPECT_EQ(GetFileKind("a\\B.Dds"), FILEKIND_DDS);
    EXPECT_EQ(GetFileKind("a.jpg"), FILEKIND_UNKNOWN);
    // Twenty-four bytes reach just past the height. Width and height stand high byte first at
    // offsets 16 and 20, so 0x01, 0x02 reads as 0x102.
    const uint8_t png[24] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0x00, 0x40};
    int kind = 0;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(GetImageInfo(png, sizeof png, &kind, &w, &h), 1);
    EXPECT_EQ(kind, FILEKIND_PNG);
    EXPECT_EQ(w, 0x102u);
    EXPECT_EQ(h, 0x40u);
}

}  // namespace
