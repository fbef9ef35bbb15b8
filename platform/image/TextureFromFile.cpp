/*
 * Turns an image file held in memory into a filled flat or cube texture. Both entry points decode
 * the file and hand it to CreateFromImage, which fits the size to the device's limits, settles on
 * a format the device accepts and then fills the texture face by face. For each face a
 * LevelBuilder produces the levels, reusing the texels of the previous one, so levels are best
 * requested in rising order. The caller's texture pointer is set only once every level has been
 * written; until then it stays null.
 */
#include "platform/image/TextureFromFile.h"

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/image/ImageFile.h"
#include "platform/image/PixelFormats.h"

#include <cstring>
#include <vector>

namespace plat {
namespace {

// A power of two is returned unchanged, 300 becomes 512 and 0 becomes 1. The second bound stops at
// the top bit, since one more shift would give 0 and the loop would never end.
uint32_t NextPow2(uint32_t v)
{
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr) *error = text;
}

// One face's levels in the target format, built from the decoded file.
class LevelBuilder {
public:
    // The size is that of the texture's level 0, which may differ from the file's. A colour key of
    // 0 means no key. The image is held by reference and must outlive the builder.
    LevelBuilder(const DecodedImage& image, uint32_t face, uint32_t width, uint32_t height, uint32_t format,
                 uint32_t colourKey)
        : m_image(image), m_face(face), m_width(width), m_height(height), m_format(format), m_key(colourKey) {}

    // Level data of LevelSize(format, ...) bytes; false when the texels cannot be converted.
    bool Build(uint32_t level, std::vector<uint8_t>& out)
    {
        // Each side stops at 1 on its own: level 2 of an 8 x 2 texture is 2 x 1.
        const uint32_t w = m_width >> level ? m_width >> level : 1;
        const uint32_t h = m_height >> level ? m_height >> level : 1;
        const bool sameSize = m_width == m_image.width && m_height == m_image.height;

        // The file's own texels when nothing has to change.
        if (sameSize && level < m_image.levels && m_image.dataFormat == m_format && m_key == 0) {
            // Copying the stored bytes avoids a decode and encode round, which would cost quality
            // in compressed formats.
            out = m_image.Surface(m_face, level);
            return true;
        }
        if (m_format == FMT_P8) {
            // Colours cannot be turned back into indices here. ChooseFormat and CreateWithFallback
            // keep P8 away from files without indices.
            if (m_image.dataFormat != FMT_P8) return false;
            // Every level is picked from the file's level 0, not from the level before, so the
            // picking errors do not add up.
            PointResize(m_image.Surface(m_face, 0), m_image.width, m_image.height, w, h, out);
            return true;
        }
        if (!Argb(level, w, h)) return false;
        return EncodeLevel(m_format, m_argb, w, h, out);
    }

private:
    // Brings m_argb to the texels of the level: straight from the file where it holds the level
    // at this size, else down the chain from the level before by a 2 x 2 box.
    bool Argb(uint32_t level, uint32_t w, uint32_t h)
    {
        const bool sameSize = m_width == m_image.width && m_height == m_image.height;
        // Level 0 can come only from the file. With a key or a changed size the lower levels are
        // halved from level 0 instead, so they carry the keyed and resized texels.
        if (level == 0 || (sameSize && level < m_image.levels && m_key == 0)) {
            const uint32_t fileLevel = level < m_image.levels ? level : 0;
            const uint32_t sw = m_image.LevelWidth(fileLevel);
            const uint32_t sh = m_image.LevelHeight(fileLevel);
            const std::vector<uint8_t>& surface = m_image.Surface(m_face, fileLevel);
            std::vector<uint32_t> source;
            if (!DecodeLevel(m_image.dataFormat, surface.data(), surface.size(), sw, sh,
                             m_image.hasPalette ? m_image.palette : nullptr, source)) {
                return false;
            }
            // The key is compared with the whole word, alpha included, so 0xFF00FF00 matches
            // opaque green only; matches become transparent black. This has to come before the
            // resize, which would blend key texels with their neighbours and leave nothing to
            // match.
            if (m_key != 0) {
                for (uint32_t& texel : source) {
                    if (texel == m_key) texel = 0;
                }
            }
            if (sw == w && sh == h) {
                m_argb = std::move(source);
            } else {
                BoxResize(source, sw, sh, w, h, m_argb);
            }
            // The level and size recorded here must describe m_argb exactly, because the halving
            // below continues from them.
            m_argbLevel = static_cast<int>(level);
            m_argbWidth = w;
            m_argbHeight = h;
            return true;
        }
        // Halving only goes downwards, so the chain restarts from level 0 when nothing is held yet
        // or the held level is not above the wanted one. Levels that Build copied unchanged never
        // fill m_argb: if the file holds two such levels, level 2 starts here with -1 and is
        // halved twice. The recursion ends at once, as level 0 takes the branch above.
        if (m_argbLevel < 0 || m_argbLevel >= static_cast<int>(level)) {
            if (!Argb(0, m_width, m_height)) return false;
        }
        while (m_argbLevel < static_cast<int>(level)) {
            std::vector<uint32_t> next;
            uint32_t nw = 0, nh = 0;
            BoxHalve(m_argb, m_argbWidth, m_argbHeight, next, nw, nh);
            m_argb = std::move(next);
            m_argbWidth = nw;
            m_argbHeight = nh;
            ++m_argbLevel;
        }
        // Repeated halving and the shift in Build both round down, so the sizes agree: 5 goes to 2
        // and then 1, and 5 >> 2 is 1.
        return m_argbWidth == w && m_argbHeight == h;
    }

    const DecodedImage& m_image;
    uint32_t m_face;
    uint32_t m_width, m_height, m_format, m_key;
    std::vector<uint32_t> m_argb;
    // -1 means m_argb holds no level yet.
    int m_argbLevel = -1;
    uint32_t m_argbWidth = 0, m_argbHeight = 0;
};

// The data must hold LevelRows rows of LevelPitch bytes, which the caller checks beforehand. For
// compressed formats a row is a row of blocks.
bool CopyIntoTexture(GfxTexture* texture, bool cube, uint32_t face, uint32_t level, uint32_t format, uint32_t w,
                     uint32_t h, const std::vector<uint8_t>& data)
{
    LockedRect locked;
    const GfxResult r = cube ? texture->LockRect(face, level, locked, nullptr, 0)
                             : texture->LockRect(level, locked, nullptr, 0);
    if (GfxFailed(r) || locked.bits == nullptr) return false;
    const uint32_t pitch = LevelPitch(format, w);
    const uint32_t rows = LevelRows(format, h);
    for (uint32_t row = 0; row < rows; ++row) {
        // The locked memory may have a wider pitch than the packed data, so source and target
        // advance by their own pitch and only the packed bytes are copied.
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(row) * locked.pitch,
                    data.data() + static_cast<size_t>(row) * pitch, pitch);
    }
    if (cube) {
        texture->UnlockRect(face, level);
    } else {
        texture->UnlockRect(level);
    }
    return true;
}

// The format for the texture: the request, or the file's own; P8 only from palettised files.
uint32_t ChooseFormat(const DecodedImage& image, uint32_t requested)
{
    uint32_t format = requested == FMT_UNKNOWN ? image.fileFormat : requested;
    // A request for P8 on a file decoded to colours, such as a PNG, becomes A8R8G8B8.
    if (format == FMT_P8 && image.dataFormat != FMT_P8) format = FMT_A8R8G8B8;
    return format;
}

// Tries the wanted format and then its fallbacks in order. On success format is changed to the one
// used, and the caller must build its texels in that. On failure it stays as it was and the last
// device error is returned, or GFXERR_INVALIDCALL if no candidate was tried.
GfxResult CreateWithFallback(GfxDevice* device, bool cube, uint32_t width, uint32_t height, uint32_t levels,
                             uint32_t usage, uint32_t& format, uint32_t pool, const DecodedImage& image,
                             GfxTexture** texture)
{
    std::vector<uint32_t> candidates{format};
    for (const uint32_t* f = FormatFallbacks(format); *f != FMT_UNKNOWN; ++f) candidates.push_back(*f);
    GfxResult result = GFXERR_INVALIDCALL;
    for (uint32_t candidate : candidates) {
        if (candidate == FMT_P8 && image.dataFormat != FMT_P8) continue;
        // A format that cannot be encoded is still worth trying when the file already stores it,
        // because Build can then copy the texels directly.
        if (candidate != FMT_P8 && !CanEncodeFormat(candidate) && candidate != image.dataFormat) continue;
        result = cube ? device->CreateCubeTexture(width, levels, usage, candidate, pool, texture)
                      : device->CreateTexture(width, height, levels, usage, candidate, pool, texture);
        if (!GfxFailed(result)) {
            format = candidate;
            return result;
        }
    }
    return result;
}

// The new texture belongs to this function until the end: a failure while filling releases it, and
// success passes it to the caller.
GfxResult CreateFromImage(GfxDevice* device, const DecodedImage& image, bool cube, const TextureFileOptions& o,
                          GfxTexture** texture, std::string* error)
{
    GfxCaps caps;
    device->GetDeviceCaps(caps);

    uint32_t width = o.width ? o.width : image.width;
    // Cube faces are square, so the width decides and a requested height is ignored.
    uint32_t height = cube ? width : (o.height ? o.height : image.height);
    // For flat textures the conditional flag lifts the power-of-two rule; for cube textures only
    // their own flag counts.
    const bool pow2Only = cube ? (caps.textureCaps & PTEXTURECAPS_CUBEMAP_POW2) != 0
                               : (caps.textureCaps & PTEXTURECAPS_POW2) != 0 &&
                                     !(caps.textureCaps & PTEXTURECAPS_NONPOW2CONDITIONAL);
    if (pow2Only) {
        // Sides are rounded up, so 300 x 200 becomes 512 x 256 and no detail is lost at this step.
        width = NextPow2(width);
        height = NextPow2(height);
    }
    // A device that reports 0 as its limit is taken to allow 16384.
    const uint32_t maxW = caps.maxTextureWidth ? caps.maxTextureWidth : 16384;
    const uint32_t maxH = caps.maxTextureHeight ? caps.maxTextureHeight : 16384;
    // Both sides are halved together, which keeps the proportions and any powers of two: 4096 x
    // 1024 under a limit of 2048 becomes 2048 x 512.
    while (width > maxW || height > maxH) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }

    uint32_t format = ChooseFormat(image, o.format);
    const uint32_t full = FullMipCount(width, height);
    // Both 0 and a count beyond the full chain mean the full chain.
    uint32_t levels = o.mipLevels == 0 || o.mipLevels > full ? full : o.mipLevels;
    if (!(caps.textureCaps & PTEXTURECAPS_MIPMAP)) levels = 1;

    GfxTexture* made = nullptr;
    GfxResult result = CreateWithFallback(device, cube, width, height, levels, o.usage, format, o.pool, image, &made);
    if (GfxFailed(result) || made == nullptr) {
        SetError(error, "the device cannot make a texture of " + std::to_string(width) + " x " +
                            std::to_string(height) + " in format " + std::to_string(format) + " or a fallback");
        return GfxFailed(result) ? result : GFXERR_INVALIDCALL;
    }
    // The texture's own count replaces the requested one, so the loop fills exactly the levels
    // that exist.
    levels = made->GetLevelCount();
    const uint32_t faces = cube ? 6 : 1;
    for (uint32_t face = 0; face < faces; ++face) {
        // A builder keeps the texels of one face, so each face needs its own. A flat texture made
        // from a cube file takes face 0.
        LevelBuilder builder(image, face < image.faces ? face : 0, width, height, format, o.colourKey);
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t w = width >> level ? width >> level : 1;
            const uint32_t h = height >> level ? height >> level : 1;
            std::vector<uint8_t> data;
            // The order matters: the size is tested after Build and before the copy, which reads
            // from data without checking its length.
            if (!builder.Build(level, data) || data.size() < LevelSize(format, w, h) ||
                !CopyIntoTexture(made, cube, face, level, format, w, h, data)) {
                made->Release();
                SetError(error, "the texels cannot be converted to format " + std::to_string(format));
                return GFXERR_INVALIDCALL;
            }
        }
    }
    *texture = made;
    return GFX_OK;
}

}  // namespace

// Each list ends with FMT_UNKNOWN and has static storage, so the pointer stays valid. Order is
// preference: A8R8G8B8 falls to A4R4G4B4 before A1R5G5B5, keeping more alpha steps.
const uint32_t* FormatFallbacks(uint32_t format)
{
    static const uint32_t kNone[] = {FMT_UNKNOWN};
    static const uint32_t kRgb24[] = {FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_R5G6B5, FMT_UNKNOWN};
    static const uint32_t kRgb32[] = {FMT_A8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_UNKNOWN};
    static const uint32_t kArgb32[] = {FMT_A4R4G4B4, FMT_A1R5G5B5, FMT_UNKNOWN};
    static const uint32_t kRgb16[] = {FMT_X1R5G5B5, FMT_A1R5G5B5, FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_UNKNOWN};
    static const uint32_t kArgb16[] = {FMT_A8R8G8B8, FMT_A1R5G5B5, FMT_UNKNOWN};
    static const uint32_t kA1[] = {FMT_A4R4G4B4, FMT_A8R8G8B8, FMT_UNKNOWN};
    static const uint32_t kAlpha[] = {FMT_A8R8G8B8, FMT_A4R4G4B4, FMT_UNKNOWN};
    static const uint32_t kLum[] = {FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_R5G6B5, FMT_UNKNOWN};
    static const uint32_t kPal[] = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_UNKNOWN};
    static const uint32_t kDxt1[] = {FMT_A1R5G5B5, FMT_A8R8G8B8, FMT_UNKNOWN};
    static const uint32_t kDxtA[] = {FMT_A8R8G8B8, FMT_A4R4G4B4, FMT_UNKNOWN};
    switch (format) {
    case FMT_R8G8B8: return kRgb24;
    case FMT_X8R8G8B8: return kRgb32;
    case FMT_A8R8G8B8: return kArgb32;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_X4R4G4B4:
    case FMT_R3G3B2: return kRgb16;
    case FMT_A4R4G4B4:
    case FMT_A8R3G3B2: return kArgb16;
    case FMT_A1R5G5B5: return kA1;
    case FMT_A8:
    case FMT_A8L8:
    case FMT_A4L4: return kAlpha;
    case FMT_L8: return kLum;
    case FMT_P8: return kPal;
    case FMT_DXT1: return kDxt1;
    case FMT_DXT2:
    case FMT_DXT3:
    case FMT_DXT4:
    case FMT_DXT5: return kDxtA;
    // An empty list leaves CreateWithFallback with the wanted format alone.
    default: return kNone;
    }
}

// Once texture itself is known to be valid it is set to null, so every later failure leaves null
// there. The error string is written only on failure.
GfxResult CreateTextureFromFileInMemory(GfxDevice* device, const void* data, size_t size,
                                        const TextureFileOptions& options, GfxTexture** texture,
                                        PaletteEntry* paletteOut, std::string* error)
{
    if (texture == nullptr) return GFXERR_INVALIDCALL;
    *texture = nullptr;
    if (device == nullptr || data == nullptr) {
        SetError(error, "no device or no file");
        return GFXERR_INVALIDCALL;
    }
    DecodedImage image;
    std::string decodeError;
    if (!DecodeImageFile(data, size, image, decodeError)) {
        SetError(error, decodeError);
        return GFXERR_INVALIDCALL;
    }
    // paletteOut needs room for 256 entries. It is left alone when the file has no palette, and it
    // is already filled if creating the texture fails afterwards.
    if (paletteOut != nullptr && image.hasPalette) std::memcpy(paletteOut, image.palette, sizeof image.palette);
    return CreateFromImage(device, image, false, options, texture, error);
}

GfxResult CreateCubeTextureFromFileInMemory(GfxDevice* device, const void* data, size_t size,
                                            const TextureFileOptions& options, GfxTexture** texture,
                                            std::string* error)
{
    if (texture == nullptr) return GFXERR_INVALIDCALL;
    *texture = nullptr;
    if (device == nullptr || data == nullptr) {
        SetError(error, "no device or no file");
        return GFXERR_INVALIDCALL;
    }
    DecodedImage image;
    std::string decodeError;
    if (!DecodeImageFile(data, size, image, decodeError)) {
        SetError(error, decodeError);
        return GFXERR_INVALIDCALL;
    }
    // Flat files are refused here, so every face of the cube gets its own surfaces from the file.
    if (image.faces != 6) {
        SetError(error, "the file is not a cube texture");
        return GFXERR_INVALIDCALL;
    }
    return CreateFromImage(device, image, true, options, texture, error);
}

}  // namespace plat
