/*
 * Turns image files held in memory into device textures, and builds small DDS images that can go
 * through the same loader. An image's kind comes from its first bytes, its size from the header,
 * and its texel format from the kind and the load flags; these become the options for the platform
 * decoder, whose result is counted in the memory statistics. All device work goes through one
 * shared device pointer, which must be set before textures are loaded, while palette numbers come
 * from a shared counter.
 */
#include "render/TextureDevice.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "platform/gfx/GfxFormatInfo.h"
#include "platform/image/TextureFromFile.h"

#include <cstring>
#include <string>

namespace {

// Borrowed: this code neither creates nor destroys the device, so it has to stay alive until
// another pointer or null is set.
plat::GfxDevice* g_textureDevice = nullptr;
int g_textureListEnabled = 0;
// The number the next CreatePalette call will use; it advances even when no device is set.
int g_paletteCounter = 0;

// Resource-memory categories: textures, and the work of the image decoder.
constexpr int kTextureMemoryCategory = 39;
constexpr int kDecoderMemoryCategory = 37;

// Writes the low byte first whatever the byte order of the machine, as the DDS header needs:
// 0x20534444 becomes the bytes 44 44 53 20, the "DDS" mark that GetImageKind looks for and a
// space.
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool EndsWithNoCase(const char* text, const char* ending)
{
    const size_t n = std::strlen(text), m = std::strlen(ending);
    // Without this check the unsigned n - m below would wrap round and index far outside a short
    // text.
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i) {
        char a = text[n - m + i], b = ending[i];
        // Folds ASCII letters by hand, so the result does not depend on the locale.
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

plat::TextureFileOptions OptionsFor(uint32_t width, uint32_t height, uint32_t flags, int percent, uint32_t format,
                                    uint32_t colourKey)
{
    plat::TextureFileOptions options;
    // From 100 percent up, the size fields keep their defaults. Below that the product is
    // truncated and then held to at least 1: 256 by 1 at 50 percent gives 128 by 0.5, which
    // becomes 128 by 1.
    if (percent < 100) {
        const float scale = static_cast<float>(percent) / 100.0f;
        options.width = static_cast<uint32_t>(static_cast<float>(width) * scale);
        options.height = static_cast<uint32_t>(static_cast<float>(height) * scale);
        if (options.width < 1) options.width = 1;
        if (options.height < 1) options.height = 1;
    }
    options.mipLevels = (flags & TEXFLAG_MIPMAPS) ? 0 : 1;
    options.usage = 0;
    options.format = format;
    options.pool = plat::POOL_MANAGED;
    options.colourKey = colourKey;
    return options;
}

}  // namespace

void SetTextureDevice(plat::GfxDevice* device) { g_textureDevice = device; }
plat::GfxDevice* GetTextureDevice() { return g_textureDevice; }
int GetTextureListEnabled() { return g_textureListEnabled; }

int GetFileKind(const char* path)
{
    if (path == nullptr) return FILEKIND_UNKNOWN;
    if (EndsWithNoCase(path, ".BMP")) return FILEKIND_BMP;
    if (EndsWithNoCase(path, ".PNG")) return FILEKIND_PNG;
    if (EndsWithNoCase(path, ".TGA")) return FILEKIND_TGA;
    if (EndsWithNoCase(path, ".DDS")) return FILEKIND_DDS;
    return FILEKIND_UNKNOWN;
}

int GetImageKind(const uint8_t* image, uint32_t size)
{
    if (image == nullptr || size == 0) return FILEKIND_UNKNOWN;
    if (size >= 2 && image[0] == 'B' && image[1] == 'M') return FILEKIND_BMP;
    if (size >= 4 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G') return FILEKIND_PNG;
    if (size >= 3 && image[0] == 'D' && image[1] == 'D' && image[2] == 'S') return FILEKIND_DDS;
    // No signature is tested for TGA, so unrecognised data lands here as well. UNKNOWN is thus
    // returned only for a null or empty image.
    return FILEKIND_TGA;
}

// Each case checks that the image reaches the end of the last field it reads, for example 26 bytes
// for the BMP height at offset 22. The outputs, each of which may be null, are written only on
// success and stay untouched when 0 is returned.
int GetImageInfo(const uint8_t* image, uint32_t size, int* kind, uint32_t* width, uint32_t* height)
{
    const int k = GetImageKind(image, size);
    uint32_t w = 0, h = 0;
    switch (k) {
    case FILEKIND_BMP:
        if (size < 26) return 0;
        w = LoadLE32(image + 18);
        h = LoadLE32(image + 22);
        // A top-down file stores a negative height.
        if (static_cast<int32_t>(h) < 0) h = 0u - h;
        break;
    case FILEKIND_PNG:
        // The big-endian width and height words of the header chunk (their low halves).
        if (size < 24) return 0;
        w = static_cast<uint32_t>(image[18] << 8 | image[19]);
        h = static_cast<uint32_t>(image[22] << 8 | image[23]);
        break;
    case FILEKIND_DDS:
        if (size < 20) return 0;
        // DDS stores the height before the width; CreateTextureBuffer writes them at the same
        // offsets.
        h = LoadLE32(image + 12);
        w = LoadLE32(image + 16);
        break;
    case FILEKIND_TGA:
        if (size < 18) return 0;
        // Two bytes, low one first: 0x40 then 0x01 give 0x140, a width of 320.
        w = static_cast<uint32_t>(image[12] | image[13] << 8);
        h = static_cast<uint32_t>(image[14] | image[15] << 8);
        break;
    default:
        return 0;
    }
    if (kind != nullptr) *kind = k;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 1;
}

// The order of the tests sets the priority: for a BMP a palette wins over both flags, and for
// every kind the alpha map wins over keeping alpha. A PNG with neither flag gets the 16-bit
// A4R4G4B4. A palette makes no difference to the format of the other kinds.
uint32_t TextureFormatFor(int kind, uint32_t flags, bool paletteGiven)
{
    switch (kind) {
    case FILEKIND_BMP:
        if (paletteGiven) return plat::FMT_P8;
        if (flags & TEXFLAG_ALPHA_MAP) return plat::FMT_A8;
        if (flags & TEXFLAG_KEEP_ALPHA) return plat::FMT_UNKNOWN;
        return plat::FMT_R5G6B5;
    case FILEKIND_PNG:
        if (flags & TEXFLAG_ALPHA_MAP) return plat::FMT_A8;
        if (flags & TEXFLAG_KEEP_ALPHA) return plat::FMT_A8R8G8B8;
        return plat::FMT_A4R4G4B4;
    case FILEKIND_TGA:
        if (flags & TEXFLAG_ALPHA_MAP) return plat::FMT_A8;
        if (flags & TEXFLAG_KEEP_ALPHA) return plat::FMT_UNKNOWN;
        return plat::FMT_R5G6B5;
    default:
        // A DDS file keeps its own format, except that an alpha map (built in memory from a
        // bitmap) becomes an alpha texture.
        return (flags & TEXFLAG_ALPHA_MAP) ? plat::FMT_A8 : plat::FMT_UNKNOWN;
    }
}

plat::GfxTexture* LoadTexture(const uint8_t* image, uint32_t size, plat::PaletteEntry* palette, uint32_t colourKey,
                              uint32_t flags, int percent)
{
    int kind = 0;
    uint32_t width = 0, height = 0;
    if (g_textureDevice == nullptr) return nullptr;
    if (!GetImageInfo(image, size, &kind, &width, &height)) {
        DebugMessage("Texture image of %u bytes is too short for its header", size);
        return nullptr;
    }
    const uint32_t format = TextureFormatFor(kind, flags, palette != nullptr);
    const plat::TextureFileOptions options = OptionsFor(width, height, flags, percent, format, colourKey);

    // The category is set just around the decoder call and cleared before the result is tested, so
    // the failure path cannot leave it set. The finished texture is counted separately, under the
    // texture category.
    MemStatSetCategory(kDecoderMemoryCategory);
    plat::GfxTexture* texture = nullptr;
    std::string error;
    const plat::GfxResult result =
        plat::CreateTextureFromFileInMemory(g_textureDevice, image, size, options, &texture, palette, &error);
    MemStatClearCategory();
    if (plat::GfxFailed(result) || texture == nullptr) {
        DebugMessage("Texture cannot be made: %s", error.c_str());
        return nullptr;
    }
    MemStatAdd(kTextureMemoryCategory, static_cast<int>(GetTextureSize(texture)));
    return texture;
}

plat::GfxTexture* LoadCubeTexture(const uint8_t* image, uint32_t size, uint32_t colourKey, uint32_t flags,
                                  int /*percent*/)
{
    int kind = 0;
    uint32_t width = 0, height = 0;
    if (g_textureDevice == nullptr || !GetImageInfo(image, size, &kind, &width, &height) || kind != FILEKIND_DDS) {
        return nullptr;
    }
    plat::GfxCaps caps;
    g_textureDevice->GetDeviceCaps(caps);
    // The edge comes from the width alone, and the same value is used for both sides, since cube
    // faces are square.
    uint32_t edge = width;
    // A power of two has a single bit set, so edge & (edge - 1) is 0 for it. Other sizes are
    // rounded down when the device asks for powers of two: 300 has 300 & 299 = 296, and the loop
    // stops at 256.
    if ((caps.textureCaps & plat::PTEXTURECAPS_CUBEMAP_POW2) && (edge & (edge - 1)) != 0) {
        uint32_t pow2 = 1;
        while (pow2 * 2 <= edge) pow2 *= 2;
        edge = pow2;
    }
    plat::TextureFileOptions options;
    options.width = edge;
    options.height = edge;
    options.mipLevels = ((caps.textureCaps & plat::PTEXTURECAPS_MIPCUBEMAP) && (flags & TEXFLAG_MIPMAPS)) ? 0 : 1;
    options.format = plat::FMT_UNKNOWN;
    options.pool = plat::POOL_MANAGED;
    options.colourKey = colourKey;

    MemStatSetCategory(kDecoderMemoryCategory);
    plat::GfxTexture* texture = nullptr;
    std::string error;
    const plat::GfxResult result =
        plat::CreateCubeTextureFromFileInMemory(g_textureDevice, image, size, options, &texture, &error);
    MemStatClearCategory();
    if (plat::GfxFailed(result) || texture == nullptr) {
        DebugMessage("Cube texture cannot be made: %s", error.c_str());
        return nullptr;
    }
    MemStatAdd(kTextureMemoryCategory, static_cast<int>(GetTextureSize(texture)));
    return texture;
}

uint32_t CreateTextureBuffer(uint32_t width, uint32_t height, uint32_t format, uint8_t** image, CLinearBuffer* buffer)
{
    struct Template {
        uint32_t format, bytes, flags, bits, red, green, blue, alpha;
    };
    static const Template kTemplates[] = {
        {plat::FMT_R8G8B8, 3, 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0},
        {plat::FMT_A8R8G8B8, 4, 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
        {plat::FMT_R5G6B5, 2, 0x40, 16, 0xF800, 0x7E0, 0x1F, 0},
        {plat::FMT_A1R5G5B5, 2, 0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
        {plat::FMT_A4R4G4B4, 2, 0x41, 16, 0xF00, 0xF0, 0xF, 0xF000},
    };
    // Cleared before the checks, so that a caller who passed a pointer sees null after any
    // failure.
    if (image != nullptr) *image = nullptr;
    const Template* t = nullptr;
    for (const Template& candidate : kTemplates) {
        if (candidate.format == format) t = &candidate;
    }
    // A8 has no template but still gets one byte per texel; any other format outside the table
    // gets none, which leaves just the header.
    uint32_t bytes = t != nullptr ? t->bytes : (format == plat::FMT_A8 ? 1u : 0u);
    if (image == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384) return 0;
    // Rows are packed without padding: 64 by 32 in R5G6B5 takes 128 + 64 * 32 * 2 = 4224 bytes.
    // With the sides limited to 16384 and at most 4 bytes per texel, the largest result is 2^30 +
    // 128, so the cast to 32 bits loses nothing.
    const uint64_t size64 = 128ull + static_cast<uint64_t>(width) * height * bytes;
    const uint32_t size = static_cast<uint32_t>(size64);

    uint8_t* block = nullptr;
    if (buffer != nullptr) {
        block = static_cast<uint8_t*>(buffer->Allocate(size, 4));
    } else {
        MEM_OWNER("Render", "CRenderDevice::CreateTextureBuffer");
        block = new uint8_t[size];
    }
    if (block == nullptr) return 0;
    std::memset(block, 0, size);
    Put32(block + 0, 0x20534444);
    Put32(block + 4, 124);
    Put32(block + 8, 0x1007);
    Put32(block + 12, height);
    Put32(block + 16, width);
    Put32(block + 108, 0x1000);
    // The row length and the pixel layout are written for template formats; for the others these
    // fields stay zero from the memset.
    if (t != nullptr) {
        Put32(block + 8, 0x100F);
        Put32(block + 20, width * bytes);
        Put32(block + 76, 32);
        Put32(block + 80, t->flags);
        Put32(block + 84, 0);
        Put32(block + 88, t->bits);
        Put32(block + 92, t->red);
        Put32(block + 96, t->green);
        Put32(block + 100, t->blue);
        Put32(block + 104, t->alpha);
    }
    *image = block;
    return size;
}

// For heap blocks only: memory taken from a linear buffer belongs to that buffer and must not come
// here. Null is harmless.
void FreeTextureBuffer(uint8_t* image)
{
    MEM_OWNER("Render", "CRenderDevice::FreeTextureBuffer");
    delete[] image;
}

int CreatePalette(plat::PaletteEntry entries[256])
{
    // Changes the caller's own array, not a copy.
    for (int i = 0; i < 256; ++i) entries[i].flags = 255;
    const int number = g_paletteCounter++;
    if (g_textureDevice != nullptr) g_textureDevice->SetPaletteEntries(static_cast<uint32_t>(number), entries);
    return number;
}

// Numbers start again at 0, so later palettes replace the entries sent earlier under the same
// numbers. Textures still selected with an old number would then use the new colours.
void ResetPaletteCounter() { g_paletteCounter = 0; }

uint32_t GetTextureSize(plat::GfxTexture* texture)
{
    if (texture == nullptr) return 0;
    // Summed in 64 bits, multiplied by the face count and capped at 0xFFFFFFFF, so a huge texture
    // cannot wrap round to a small size.
    uint64_t total = 0;
    for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        total += plat::LevelSize(texture->GetFormat(), texture->LevelWidth(level), texture->LevelHeight(level));
    }
    total *= texture->FaceCount();
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

void SelectTextureOnStage(uint32_t stage, plat::GfxTexture* texture, int palette)
{
    if (g_textureDevice == nullptr) return;
    // A negative palette leaves the device's current one in place.
    if (palette >= 0) g_textureDevice->SetCurrentTexturePalette(static_cast<uint32_t>(palette));
    g_textureDevice->SetTexture(stage, texture);
}
