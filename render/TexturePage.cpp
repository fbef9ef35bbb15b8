/*
 * Turns a page's name, or an image held in memory, into a device texture and records its size,
 * format and alpha. Load drops the old texture, chooses the source and hands over to LoadFromImage
 * or, for bitmap files, to LoadBmp; both leave their result in the texture member, which Load then
 * tests. ApplyMipFade finally blends the smaller levels of some textures towards one colour. The
 * flags, fade settings and image are read during the load, so they have to be set before it.
 */
#include "render/TexturePage.h"

#include "Core/ByteStream.h"
#include "Core/BMPHandler.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "platform/gfx/GfxFormatInfo.h"
#include "render/Colour.h"
#include "render/RenderDevice.h"
#include "render/TextureDevice.h"

#include <cstdio>
#include <cstring>

namespace {


// The name without folder and extension, for the hash.
void BaseName(const char* name, char* out, size_t outSize)
{
    const char* start = name;
    for (const char* p = name; *p; ++p) {
        // Each separator moves the start on, so "walls/brick.dds" ends with start at "brick.dds".
        // The dot is searched from there, which keeps dots in folder names out of it.
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    }
    size_t length = std::strlen(start);
    const char* dot = std::strrchr(start, '.');
    if (dot != nullptr) length = static_cast<size_t>(dot - start);
    if (length >= outSize) length = outSize - 1;
    std::memcpy(out, start, length);
    out[length] = 0;
}

// A whole file in tracked memory; freed with the holder.
struct FileBytes {
    char* data = nullptr;
    uint32_t size = 0;
    ~FileBytes()
    {
        MEM_OWNER("TextureManager", "CTexturePage::Load");
        delete[] data;
    }
};

}  // namespace

int FindTextureFile(const char* name, char* out, size_t outSize)
{
    static const char* const kExtensions[] = {".ddl", ".dds", ".png", ".bmp", ".tga"};
    // The first file found wins, so "brick.dds" hides "brick.png". The ".ddl" entry at index 0 is
    // tried only while the texture list is enabled.
    for (int i = GetTextureListEnabled() ? 0 : 1; i < 5; ++i) {
        // The longest page name has 259 characters; with a 4-character extension and the
        // terminator that makes 264 of the 268 bytes.
        char candidate[CTexturePage::kNameSize + 8];
        std::snprintf(candidate, sizeof candidate, "%s%s", name, kExtensions[i]);
        const char* found = FindFile(candidate, 0);
        if (found != nullptr) {
            std::snprintf(out, outSize, "%s", found);
            return 1;
        }
    }
    return 0;
}

CTexturePage::~CTexturePage() { ReleaseTexture(); }

void CTexturePage::ReleaseTexture()
{
    // Only the texture goes; palette, size and format keep their last values, so test the texture
    // pointer and not the width to see whether a page is loaded.
    if (texture != nullptr) texture->Release();
    texture = nullptr;
}

void CTexturePage::SetImage(const uint8_t* data, uint32_t size)
{
    image = data;
    // Null data also resets the size and sends the next Load back to the file.
    imageSize = data != nullptr ? size : 0;
}

void CTexturePage::Select(uint32_t stage) const
{
    // Through the render device's texture cache when it exists.
    if (g_pRenderDevice != nullptr) {
        g_pRenderDevice->SelectPage(stage, this);
    } else {
        SelectTextureOnStage(stage, texture, palette);
    }
}

// A page whose load failed still has no texture, so each call tries the file again.
int CTexturePage::EnsureLoaded() { return texture != nullptr ? 1 : Load(); }

void CTexturePage::SetTextureName(const char* text)
{
    if (text == nullptr) text = "";
    std::snprintf(name, sizeof name, "%s", text);
    // Tests the text passed in, because the copy in name has already been cut to 259 characters.
    if (std::strlen(text) >= sizeof name) DebugMessage("Texture name \"%.40s...\" is too long and was cut", text);
    // The extension goes, folders stay.
    if (const char* dot = FindPathExtension(name)) name[dot - name] = 0;
    char base[kNameSize];
    // The hash is taken without folders, while name keeps them for finding the file.
    BaseName(name, base, sizeof base);
    nameHash = CalcHashNoCase(base);
}

void CTexturePage::SetMipFade(int firstLevel, int levelCount, uint32_t flagsToAdd)
{
    fadeFirstLevel = firstLevel;
    fadeLevels = levelCount;
    // This only stores settings, which take effect at the next load. The flags are added to those
    // already set, so an earlier fade colour is not cleared.
    flags |= flagsToAdd;
}

void CTexturePage::TakeLevelSize()
{
    plat::SurfaceDesc desc;
    // When the level cannot be described, the earlier size and format stay.
    if (texture != nullptr && !plat::GfxFailed(texture->GetLevelDesc(0, desc))) {
        width = desc.width;
        height = desc.height;
        format = desc.format;
    }
}

int CTexturePage::Load()
{
    // The old texture goes first, so a failed reload leaves the page without one.
    ReleaseTexture();
    flags &= ~static_cast<uint32_t>(TEXFLAG_CATALOGUE_FAILED);
    // A page whose picture cannot be had is marked, so that what draws with it can stand its own
    // texture in (a blank page would draw nothing).
    const auto failed = [this] {
        flags |= TEXFLAG_CATALOGUE_FAILED;
        return 0;
    };

    // An image in memory takes precedence over any file of the same name.
    if (image != nullptr) {
        LoadFromImage(image, imageSize, GetImageKind(image, imageSize));
    } else {
        char path[512];
        if (!FindTextureFile(name, path, sizeof path)) return failed();
        const int kind = GetFileKind(path);
        // Bitmap files have their own path because alpha maps and palettes need the decoded
        // bitmap.
        if (kind == FILEKIND_BMP) {
            LoadBmp(path);
        } else {
            FileBytes file;
            if (!loadFile(path, &file.data, &file.size)) return failed();
            // A file of unknown kind is read as DDS.
            LoadFromImage(reinterpret_cast<const uint8_t*>(file.data), file.size,
                          kind == FILEKIND_UNKNOWN ? FILEKIND_DDS : kind);
        }
    }
    // The results of both loaders are ignored above: texture has been null since the release, so
    // it is set only if one of them succeeded.
    if (texture == nullptr) return failed();
    TakeLevelSize();
    return 1;
}

int CTexturePage::LoadFromImage(const uint8_t* data, uint32_t size, int fileKind)
{
    if (fileKind == FILEKIND_PNG || fileKind == FILEKIND_TGA) {
        sourceKind = fileKind == FILEKIND_PNG ? SOURCE_PNG : SOURCE_TGA;
        // These two kinds count as having alpha without a look at their pixels, and they get no
        // mip fade.
        hasAlpha = 1;
        texture = LoadTexture(data, size, nullptr, 0, flags, 100);
        return texture != nullptr;
    }
    // Reached only for a bitmap held in memory, since Load sends bitmap files to LoadBmp. No
    // palette is made and TEXFLAG_ALPHA_MAP gets no conversion here.
    if (fileKind == FILEKIND_BMP) {
        sourceKind = SOURCE_BMP;
        hasAlpha = 0;
        texture = LoadTexture(data, size, nullptr, 0, flags, 100);
        if (texture != nullptr) ApplyMipFade();
        return texture != nullptr;
    }

    sourceKind = SOURCE_DDS;
    hasAlpha = 0;
    // An image in memory says by the page's flag whether it is a cube; a file by its cube-map
    // bits (the complex bit alone also marks a mipmapped flat texture).
    bool cube = (flags & TEXFLAG_CUBE) != 0;
    // The word at offset 112 ends at byte 116, hence the size test. Bit 0x200 marks a cube map in
    // a DDS header.
    if (image == nullptr) cube = size >= 116 && (LoadLE32(data + 112) & 0x200) != 0;
    if (cube) {
        flags |= TEXFLAG_CUBE;
        texture = LoadCubeTexture(data, size, 0, flags, 100);
    } else {
        // The flag is brought into line with what the file holds, as the loader is given the flags
        // next.
        flags &= ~static_cast<uint32_t>(TEXFLAG_CUBE);
        texture = LoadTexture(data, size, nullptr, 0, flags, 100);
        if (texture != nullptr) ApplyMipFade();
        if (size >= 88) {
            const uint32_t pixelFlags = LoadLE32(data + 80);
            const uint32_t fourCC = LoadLE32(data + 84);
            // Alpha is assumed for block-compressed data other than DXT1 (pixel flag 4) and for
            // uncompressed RGB with an alpha channel (0x40 + 0x01). A DXT5 file gives 1, a DXT1
            // file 0. The two words end at byte 88.
            hasAlpha = ((pixelFlags == 4 && fourCC != plat::FMT_DXT1) || pixelFlags == 0x41) ? 1 : 0;
        }
    }
    return texture != nullptr;
}

int CTexturePage::LoadBmp(const char* path)
{
    sourceKind = SOURCE_BMP;
    hasAlpha = 0;
    BMPHandler bmp;
    if (!bmp.ReadBMP(path, 1, 0)) return 0;

    if (flags & TEXFLAG_ALPHA_MAP) {
        if (bmp.GetBitsPerPixel() != 24) {
            DebugMessage("Alpha map \"%s\" is not a 24-bit bitmap", path);
            return 0;
        }
        const int32_t rawHeight = bmp.GetHeight();
        const uint32_t w = static_cast<uint32_t>(bmp.GetWidth());
        // A bitmap may store a negative height to say that its rows run from the top, so the row
        // count is the absolute value.
        const uint32_t h = static_cast<uint32_t>(rawHeight < 0 ? -rawHeight : rawHeight);
        uint8_t* dds = nullptr;
        const uint32_t ddsSize = CreateTextureBuffer(w, h, plat::FMT_A8R8G8B8, &dds, nullptr);
        if (ddsSize == 0 || dds == nullptr) return 0;
        const uint8_t* rows = bmp.GetPixels();
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* src = rows + static_cast<size_t>(y) * bmp.GetRowStride();
            // The pixels follow the 4-byte DDS magic and its 124-byte header. At a width of 64,
            // row 2 starts at 128 + 2 * 64 * 4 = 640.
            uint8_t* dst = dds + 128 + static_cast<size_t>(y) * w * 4;
            for (uint32_t x = 0; x < w; ++x) {
                dst[x * 4 + 0] = 0;
                dst[x * 4 + 1] = 0;
                dst[x * 4 + 2] = 0;
                // The three channels are joined with OR, which returns a grey unchanged: 128, 128,
                // 128 gives 128. A coloured pixel gets the union of its bits, so 0x80, 0x40, 0
                // gives 0xC0.
                dst[x * 4 + 3] = static_cast<uint8_t>(src[x * 3] | src[x * 3 + 1] | src[x * 3 + 2]);
            }
        }
        texture = LoadTexture(dds, ddsSize, nullptr, 0, flags, 100);
        FreeTextureBuffer(dds);
        return texture != nullptr;
    }

    plat::PaletteEntry entries[256];
    // This local hides the member of the same name: the member holds the number CreatePalette
    // returns, the local points to the entries for LoadTexture and stays null for bitmaps without
    // a palette.
    plat::PaletteEntry* palette = nullptr;
    if (bmp.GetBitsPerPixel() <= 8 && bmp.GetPalette() != nullptr) {
        const uint8_t* source = bmp.GetPalette();
        for (uint32_t i = 0; i < 256; ++i) {
            if (i < bmp.GetPaletteCount()) {
                // Bitmap palette entries take 4 bytes in the order blue, green, red and one
                // unused, so entry 3 begins at byte 12.
                entries[i].blue = source[i * 4];
                entries[i].green = source[i * 4 + 1];
                entries[i].red = source[i * 4 + 2];
            }
        }
        this->palette = CreatePalette(entries);
        palette = entries;
    }
    texture = LoadTexture(bmp.GetFileImage(), bmp.GetFileSize(), palette, 0, flags, 100);
    if (texture != nullptr) ApplyMipFade();
    return texture != nullptr;
}

void CTexturePage::ApplyMipFade()
{
    if (texture == nullptr || !(flags & (TEXFLAG_FADE_GREY | TEXFLAG_FADE_WHITE | TEXFLAG_FADE_BLACK))) return;
    const uint32_t levels = texture->GetLevelCount();
    // A single level has nothing smaller to fade, and cubes are left as they are.
    if (levels < 2 || texture->IsCube()) return;
    // Black is the starting value, so its flag needs no branch. If several fade flags are set,
    // grey goes before white and white before black.
    CColour fade(0.0f, 0.0f, 0.0f, 1.0f);
    if (flags & TEXFLAG_FADE_GREY) {
        fade = CColour(0.5f, 0.5f, 0.5f, 1.0f);
    } else if (flags & TEXFLAG_FADE_WHITE) {
        fade = CColour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Keeps the division below from dividing by zero; the corrected value stays in the page.
    if (fadeLevels <= 0) fadeLevels = 1;
    for (uint32_t j = fadeFirstLevel < 0 ? 0u : static_cast<uint32_t>(fadeFirstLevel); j < levels; ++j) {
        plat::SurfaceDesc desc;
        // The unpacking below holds only for 16-bit 5-6-5 texels, so levels in other formats are
        // passed over.
        if (plat::GfxFailed(texture->GetLevelDesc(j, desc)) || desc.format != plat::FMT_R5G6B5) continue;
        // With the defaults of first level 1 and 4 levels, level 1 gets 0, level 3 gets 0.5, and
        // level 5 and smaller ones the full colour. A negative first level starts the loop at 0
        // with some fade already: -1 gives level 0 a share of 0.25.
        float t = static_cast<float>(static_cast<int>(j) - fadeFirstLevel) / static_cast<float>(fadeLevels);
        if (t > 1.0f) t = 1.0f;
        plat::LockedRect locked;
        if (plat::GfxFailed(texture->LockRect(j, locked, nullptr, 0))) continue;
        for (uint32_t y = 0; y < desc.height; ++y) {
            // Rows are stepped by the pitch, which may be larger than width * 2.
            uint8_t* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
            for (uint32_t x = 0; x < desc.width; ++x) {
                const uint16_t texel = static_cast<uint16_t>(row[x * 2] | row[x * 2 + 1] << 8);
                const CColour colour(static_cast<float>((texel >> 11) & 31) * (1.0f / 31.0f),
                                     static_cast<float>((texel >> 5) & 63) * (1.0f / 63.0f),
                                     static_cast<float>(texel & 31) * (1.0f / 31.0f), 1.0f);
                CColour out;
                colour.Lerp(out, fade, t);
                // The casts drop the fraction, so a red of 0.5 becomes 15.5 and is stored as 15.
                // The channels must stay within 0 to 1 or they would spill into the neighbouring
                // bits, which is why t is limited to 1.
                const uint16_t packed = static_cast<uint16_t>(static_cast<uint32_t>(out.red * 31.0f) << 11 |
                                                              static_cast<uint32_t>(out.green * 63.0f) << 5 |
                                                              static_cast<uint32_t>(out.blue * 31.0f));
                row[x * 2] = static_cast<uint8_t>(packed);
                row[x * 2 + 1] = static_cast<uint8_t>(packed >> 8);
            }
        }
        texture->UnlockRect(j);
    }
}
