/*
 * Recognises an image file held in memory and turns it into a DecodedImage. DDS levels are copied
 * as they are stored, an uncompressed 4- or 8-bit BMP becomes indices with a palette, and the rest
 * is decoded by stb_image and reordered to A8R8G8B8. DecodeImageFile picks the route from the
 * first bytes. Sizes read from a header are checked against limits and against the bytes present
 * before pixels are copied or decoded, and the later steps rely on those checks. A refusal returns
 * false with a reason in error.
 */
#include "platform/image/ImageFile.h"

#include "platform/gfx/GfxFormatInfo.h"

#include <stb_image.h>

#include <cstdint>
#include <cstring>

namespace plat {
namespace {

// With both sides at this limit, a picture of four bytes a pixel takes 16384 * 16384 * 4 bytes = 1
// GiB, so the byte counts still fit 32 bits.
constexpr uint32_t kMaxSide = 16384;

// The top byte is cast first, because shifting a value of 128 or more by 24 would overflow a
// signed int. The caller must know that four bytes are there.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// DDS pixel-format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
// Has the same value as DDPF_LUMINANCE but is tested against the header's flags, not those of the
// pixel format.
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;

// A row of the table below: it matches only when the bit count and the four masks are equal. An a
// of 0 stands for no alpha.
struct MaskFormat {
    uint32_t bits, r, g, b, a, format;
};

// pf points at the pixel format inside the header, beginning with its size field, and 32 bytes
// from there are read. The flags are tried in a fixed order, FourCC first, so the masks count only
// when that flag is absent.
uint32_t FormatFromPixelFormat(const uint8_t* pf)
{
    const uint32_t flags = Le32(pf + 4);
    const uint32_t fourCC = Le32(pf + 8);
    const uint32_t bits = Le32(pf + 12);
    const uint32_t r = Le32(pf + 16), g = Le32(pf + 20), b = Le32(pf + 24), a = Le32(pf + 28);
    if (flags & DDPF_FOURCC) {
        switch (fourCC) {
        case FMT_DXT1: case FMT_DXT2: case FMT_DXT3: case FMT_DXT4: case FMT_DXT5: return fourCC;
        default: break;
        }
        // Some writers put a format number in the FourCC field.
        if (fourCC < 256 && FormatBytesPerTexel(fourCC) != 0 && fourCC != FMT_P8) return fourCC;
        return FMT_UNKNOWN;
    }
    static const MaskFormat kRgb[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, FMT_A8R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, 0, FMT_X8R8G8B8},
        {24, 0xFF0000, 0xFF00, 0xFF, 0, FMT_R8G8B8},
        {16, 0xF800, 0x7E0, 0x1F, 0, FMT_R5G6B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0x8000, FMT_A1R5G5B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0, FMT_X1R5G5B5},
        {16, 0xF00, 0xF0, 0xF, 0xF000, FMT_A4R4G4B4},
        {16, 0xF00, 0xF0, 0xF, 0, FMT_X4R4G4B4},
        {8, 0xE0, 0x1C, 0x3, 0, FMT_R3G3B2},
        {16, 0xE0, 0x1C, 0x3, 0xFF00, FMT_A8R3G3B2},
    };
    if (flags & DDPF_RGB) {
        // The alpha mask counts only if the flag says so: a 32-bit file with mask 0xFF000000 but
        // no DDPF_ALPHAPIXELS is taken as X8R8G8B8.
        const uint32_t alpha = (flags & DDPF_ALPHAPIXELS) ? a : 0;
        for (const MaskFormat& m : kRgb) {
            if (m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == alpha) return m.format;
        }
        return FMT_UNKNOWN;
    }
    if (flags & DDPF_LUMINANCE) {
        // The bit count alone does not decide: 8 bits with mask 0xFF is L8, while 8 bits split
        // into 0xF and 0xF0 is A4L4.
        if (bits == 8 && r == 0xFF) return FMT_L8;
        if (bits == 16 && r == 0xFF && a == 0xFF00) return FMT_A8L8;
        if (bits == 8 && r == 0xF && a == 0xF0) return FMT_A4L4;
        return FMT_UNKNOWN;
    }
    if ((flags & DDPF_ALPHA) && bits == 8 && a == 0xFF) return FMT_A8;
    return FMT_UNKNOWN;
}

// Expects data to start with the DDS magic, which DetectImageFileType has matched, so the header
// fields are read at offsets that include those four bytes.
bool DecodeDds(const uint8_t* data, size_t size, DecodedImage& out, std::string& error)
{
    // The field reads below use fixed offsets within the header, so this check has to come first.
    if (size < kDdsHeaderBytes) {
        error = "DDS file is shorter than its header";
        return false;
    }
    // The format stores its own structure sizes: 124 for the header after the magic and 32 for the
    // pixel format.
    if (Le32(data + 4) != 124 || Le32(data + 76) != 32) {
        error = "DDS header has the wrong size";
        return false;
    }
    const uint32_t headerFlags = Le32(data + 8);
    const uint32_t height = Le32(data + 12);
    const uint32_t width = Le32(data + 16);
    const uint32_t mipCount = Le32(data + 28);
    const uint32_t caps = Le32(data + 108);
    const uint32_t caps2 = Le32(data + 112);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        error = "DDS size " + std::to_string(width) + " x " + std::to_string(height) + " is not usable";
        return false;
    }
    const uint32_t format = FormatFromPixelFormat(data + 76);
    if (format == FMT_UNKNOWN) {
        error = "DDS pixel format is not supported";
        return false;
    }
    // A mipmapped flat texture also carries the complex bit; only the cube-map bits make a cube.
    const bool cube = (caps2 & DDSCAPS2_CUBEMAP) != 0;
    if (cube) {
        // The loop below reads six faces in a row, so a file that holds only some of them cannot
        // be laid out that way.
        if ((caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES) {
            error = "DDS cube texture does not hold all six faces";
            return false;
        }
        if (width != height) {
            error = "DDS cube texture faces are not square";
            return false;
        }
    }
    uint32_t levels = 1;
    // Either flag is enough for the count to be used, and a stored count of zero still means the
    // one top level.
    if ((headerFlags & DDSD_MIPMAPCOUNT) || (caps & DDSCAPS_MIPMAP)) levels = mipCount ? mipCount : 1;
    const uint32_t full = FullMipCount(width, height);
    // A larger count is cut, so that the loop does not ask for levels beyond the full chain.
    if (levels > full) levels = full;

    out.type = IMAGEFILE_DDS;
    out.width = width;
    out.height = height;
    out.faces = cube ? 6 : 1;
    out.levels = levels;
    out.fileFormat = format;
    out.dataFormat = format;
    out.surfaces.clear();
    size_t offset = kDdsHeaderBytes;
    // The file stores a face with its levels before the next face, so a surface ends up at index
    // face * levels + level.
    for (uint32_t face = 0; face < out.faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            const uint64_t bytes = LevelSize(format, out.LevelWidth(level), out.LevelHeight(level));
            // offset does not pass size, as it grows only by amounts checked here, so size -
            // offset cannot wrap. A level size of zero is refused as well.
            if (bytes == 0 || bytes > size - offset) {
                error = "DDS file is truncated (face " + std::to_string(face) + ", level " + std::to_string(level) +
                        " needs " + std::to_string(bytes) + " bytes, " + std::to_string(size - offset) + " left)";
                // Drops the levels already copied, so a failure does not leave a partial list.
                out.surfaces.clear();
                return false;
            }
            out.surfaces.emplace_back(data + offset, data + offset + bytes);
            offset += static_cast<size_t>(bytes);
        }
    }
    return true;
}

// The format a texture made "in the file's own format" gets for the stb-decoded kinds.
uint32_t OwnFormatOf(ImageFileType type, const uint8_t* data, size_t size, int channels)
{
    // This result only describes the file: DecodeWithStb stores it as fileFormat, while the pixels
    // it delivers are A8R8G8B8 in every case.
    if (type == IMAGEFILE_BMP && size >= 54) {
        const uint16_t bits = Le16(data + 28);
        const uint32_t compression = Le32(data + 30);
        if (bits == 16) {
            // Compression 3 means that channel masks are stored, the red one at byte 54 after a
            // 40-byte info header. Red in the top five bits, 0xF800, marks 5-6-5; other 16-bit
            // files are taken as 1-5-5-5.
            if (compression == 3 && size >= 58 && Le32(data + 54) == 0xF800) return FMT_R5G6B5;
            return FMT_X1R5G5B5;
        }
        if (bits == 24) return FMT_R8G8B8;
        if (bits == 32) return channels == 4 ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
        return FMT_X8R8G8B8;  // palettised files without a device palette are expanded
    }
    if (type == IMAGEFILE_TGA && size >= 18) {
        // Dropping bit 3 removes the run-length mark, so types 9, 10 and 11 are treated like 1, 2
        // and 3.
        const uint8_t imageType = data[2] & 7;
        const uint8_t bits = data[16];
        // The low four bits of the descriptor give the number of alpha bits in a pixel.
        const uint8_t attributeBits = data[17] & 0xF;
        if (imageType == 3 && bits == 8) return FMT_L8;
        // The pixel's bit count here is that of an index, so the channel count reported by the
        // decoder tells whether the palette has alpha.
        if (imageType == 1) return channels == 4 ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
        if (bits == 15 || bits == 16) return attributeBits ? FMT_A1R5G5B5 : FMT_X1R5G5B5;
        if (bits == 24) return FMT_R8G8B8;
        if (bits == 32) return FMT_A8R8G8B8;
    }
    // Two channels are grey with alpha and four are colour with alpha; one and three have none.
    return channels == 4 || channels == 2 ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
}

// The indices and palette of an uncompressed 4- or 8-bit BMP, so that a palettised texture can
// keep them; false for any other file (which then goes through stb_image).
bool DecodePalettisedBmp(const uint8_t* data, size_t size, DecodedImage& out)
{
    // The checks come before the first write to out, so a false return leaves it untouched for the
    // stb_image route.
    if (size < 54) return false;
    const uint32_t pixelOffset = Le32(data + 10);
    const uint32_t infoSize = Le32(data + 14);
    const int32_t width = static_cast<int32_t>(Le32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(Le32(data + 22));
    const uint16_t bits = Le16(data + 28);
    const uint32_t compression = Le32(data + 30);
    uint32_t coloursUsed = Le32(data + 46);
    // A negative height marks a top-down file and is allowed, except INT32_MIN, which has no
    // positive counterpart to negate to.
    if ((bits != 4 && bits != 8) || compression != 0 || infoSize < 40 || width <= 0 || rawHeight == 0 ||
        rawHeight == INT32_MIN) {
        return false;
    }
    const uint32_t height = static_cast<uint32_t>(rawHeight < 0 ? -rawHeight : rawHeight);
    if (static_cast<uint32_t>(width) > kMaxSide || height > kMaxSide) return false;
    const uint32_t maxColours = 1u << bits;
    // Zero means the full palette, 16 or 256 colours; a count above that is cut to it.
    if (coloursUsed == 0 || coloursUsed > maxColours) coloursUsed = maxColours;
    // The palette follows the 14-byte file header and the info header. The sum is 64 bits wide so
    // that a huge infoSize cannot wrap past the check below.
    const uint64_t paletteOffset = 14ull + infoSize;
    if (paletteOffset + coloursUsed * 4ull > size) return false;
    // Rows are padded to four bytes: 10 pixels of 8 bits are 80 bits, which take 3 words or 12
    // bytes.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    // Testing the offset first keeps size - pixelOffset from wrapping.
    if (pixelOffset > size || stride * height > size - pixelOffset) return false;

    out.type = IMAGEFILE_BMP;
    out.width = static_cast<uint32_t>(width);
    out.height = height;
    out.faces = 1;
    out.levels = 1;
    out.fileFormat = FMT_P8;
    out.dataFormat = FMT_P8;
    out.hasPalette = true;
    for (uint32_t i = 0; i < 256; ++i) {
        PaletteEntry e;
        if (i < coloursUsed) {
            // Palette entries take four bytes in the order blue, green, red and one more, which is
            // not used.
            const uint8_t* p = data + paletteOffset + i * 4;
            e.blue = p[0];
            e.green = p[1];
            e.red = p[2];
        }
        e.flags = 255;
        out.palette[i] = e;
    }
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    for (uint32_t row = 0; row < height; ++row) {
        // Bottom-up files keep their first row at the bottom of the picture.
        const uint32_t y = rawHeight > 0 ? height - 1 - row : row;
        const uint8_t* src = data + pixelOffset + row * stride;
        for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x) {
            // With 4 bits the left pixel is in the high half of the byte: 0x3A gives index 3, then
            // 10.
            uint8_t index = bits == 8 ? src[x] : static_cast<uint8_t>((src[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF);
            // An index beyond the colours read from the file falls back to entry 0.
            if (index >= coloursUsed) index = 0;
            indices[static_cast<size_t>(y) * width + x] = index;
        }
    }
    out.surfaces.clear();
    out.surfaces.push_back(std::move(indices));
    return true;
}

// The most pixels a compressed file may declare, and how many pixels one input byte can stand
// for at most: deflate expands at most 1032 times and a PNG pixel takes at least one bit; a
// baseline or progressive JPEG block of 64 pixels takes at least one bit; a TGA run packet of
// one byte and a pixel gives at most 128 pixels.
constexpr uint64_t kMaxCompressedPixels = 4096ull * 4096ull;
// These factors are upper limits, not estimates: a PNG of 100 bytes may declare at most 100 * 8256
// = 825600 pixels.
constexpr uint64_t kPngPixelsPerByte = 1032ull * 8ull;
constexpr uint64_t kJpegPixelsPerByte = 64ull * 8ull;
constexpr uint64_t kTgaRunPixelsPerByte = 128;

// A TGA header that stb_image reads as TGA: without one, stb_image would try its other formats
// on the bytes, whose sizes the checks below know nothing about.
bool HasTgaHeader(const uint8_t* data, size_t size)
{
    // TGA has no signature, so the fields themselves are tested: types 1 to 3 are uncompressed and
    // 9 to 11 run-length coded. The length check also covers the header bytes that
    // DeclaredSizeFits reads.
    if (size < 18) return false;
    const uint8_t colourMapType = data[1];
    const uint8_t imageType = data[2];
    return colourMapType <= 1 && (imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                                  imageType == 10 || imageType == 11);
}

// Every chunk of a PNG file lies within the file: the decoder sizes its buffers from the chunk
// lengths before it reads them, so a short file with a large length would have it ask for up
// to 2 GB.
bool PngChunksFit(const uint8_t* data, size_t size)
{
    size_t at = 8;  // past the signature
    // Besides its data a chunk takes 12 bytes: length, type and checksum, four each.
    while (at + 12 <= size) {
        // PNG stores numbers with the high byte first, so Le32 does not serve here.
        const uint32_t length = static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                                static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
        // The loop condition guarantees at + 12 <= size, so the subtraction cannot wrap. The same
        // check keeps at within the file after the step below.
        if (length > size - at - 12) return false;
        const bool end = data[at + 4] == 'I' && data[at + 5] == 'E' && data[at + 6] == 'N' && data[at + 7] == 'D';
        at += 12 + static_cast<size_t>(length);
        if (end) return true;
    }
    // Running out of bytes before an IEND chunk counts as cut short, even if the chunks seen so
    // far fit.
    return false;
}

// Refuses a file whose declared size needs more bytes than the file holds (uncompressed kinds)
// or more pixels than its bytes can describe (compressed kinds), before anything is decoded:
// the decoder would otherwise fill the missing pixels at full size.
bool DeclaredSizeFits(const uint8_t* data, size_t size, ImageFileType type, uint64_t pixels, std::string& error)
{
    // A type without a case below keeps a bound of zero, so any picture of that type is refused.
    uint64_t bound = 0;
    bool compressed = false;
    switch (type) {
    case IMAGEFILE_PNG:
        compressed = true;
        bound = size * kPngPixelsPerByte;
        break;
    case IMAGEFILE_JPEG:
        compressed = true;
        bound = size * kJpegPixelsPerByte;
        break;
    case IMAGEFILE_TGA:
        // Bit 3 of the image type marks run-length coding. The other types store their pixels in
        // full.
        if (data[2] & 8) {
            compressed = true;
            bound = size * kTgaRunPixelsPerByte;
        } else {
            // Rounds up to whole bytes, so 15 bits count as 2. At 24 bits a file of 3000 bytes can
            // hold at most 1000 pixels.
            const uint64_t bytesPerPixel = (static_cast<uint64_t>(data[16]) + 7) / 8;
            bound = size / (bytesPerPixel ? bytesPerPixel : 1);
        }
        break;
    case IMAGEFILE_BMP: {
        const uint64_t bits = size >= 30 ? Le16(data + 28) : 0;
        // The whole file is counted as pixel data, headers and padding included, so the bound is a
        // little generous and does not refuse a complete uncompressed file.
        bound = size * 8 / (bits ? bits : 1);
        break;
    }
    default:
        break;
    }
    // The limit is on the product and not on the sides: 16384 x 1024 is exactly 4096 * 4096 pixels
    // and passes.
    if (compressed && pixels > kMaxCompressedPixels) {
        error = "image declares " + std::to_string(pixels) + " pixels, more than the " +
                std::to_string(kMaxCompressedPixels) + " a compressed texture may have";
        return false;
    }
    if (pixels > bound) {
        error = "image declares " + std::to_string(pixels) + " pixels, more than its " + std::to_string(size) +
                " bytes can hold";
        return false;
    }
    return true;
}

// The checks run from cheap to costly: length, header or chunk layout, declared size, then the
// full decode. Keep that order, since the decode allocates by the declared size.
bool DecodeWithStb(const uint8_t* data, size_t size, ImageFileType type, DecodedImage& out, std::string& error)
{
    // stb_image takes the length as an int, so a larger size would be cut by the casts below.
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "image file is too large";
        return false;
    }
    if (type == IMAGEFILE_TGA && !HasTgaHeader(data, size)) {
        error = "image file is not a PNG, JPEG, BMP or TGA file";
        return false;
    }
    if (type == IMAGEFILE_PNG && !PngChunksFit(data, size)) {
        error = "PNG file is cut short or a chunk claims more bytes than the file holds";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // Reads only the header information, which makes the size known before pixel memory is
    // requested.
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        error = std::string("image file cannot be decoded: ") + (reason ? reason : "unknown reason");
        return false;
    }
    // The decoder's header reader gives a top-down BMP's height as stored, negative.
    const uint64_t declaredWidth = static_cast<uint64_t>(width < 0 ? -static_cast<int64_t>(width) : width);
    // Widened to 64 bits before the sign changes, because the lowest int cannot be negated as an
    // int.
    const uint64_t declaredHeight = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
    if (declaredWidth == 0 || declaredHeight == 0 || declaredWidth > kMaxSide || declaredHeight > kMaxSide) {
        error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is not usable";
        return false;
    }
    if (!DeclaredSizeFits(data, size, type, declaredWidth * declaredHeight, error)) return false;
    // The last argument asks for four channels whatever the file holds, while channels still
    // receives the file's own count, which OwnFormatOf needs.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        error = std::string("image file cannot be decoded: ") + (reason ? reason : "unknown reason");
        return false;
    }
    // The load has written width and height anew, so they are checked again before they size the
    // copy. The decoder's buffer has to be freed on this way out too.
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxSide ||
        static_cast<uint32_t>(height) > kMaxSide) {
        stbi_image_free(pixels);
        error = "image size is not usable";
        return false;
    }
    out.type = type;
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    out.faces = 1;
    out.levels = 1;
    out.fileFormat = OwnFormatOf(type, data, size, channels);
    out.dataFormat = FMT_A8R8G8B8;
    out.hasPalette = false;
    std::vector<uint8_t> argb(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const stbi_uc* p = pixels + i * 4;
        // stb_image delivers red, green, blue, alpha; A8R8G8B8 read as a little-endian word has
        // blue in its first byte, so red and blue change places.
        argb[i * 4 + 0] = p[2];  // blue
        argb[i * 4 + 1] = p[1];  // green
        argb[i * 4 + 2] = p[0];  // red
        argb[i * 4 + 3] = p[3];  // alpha
    }
    stbi_image_free(pixels);
    out.surfaces.clear();
    out.surfaces.push_back(std::move(argb));
    return true;
}

}  // namespace

// TGA is the answer for any non-empty data that matches no signature, so it is a guess that
// DecodeWithStb still has to confirm through HasTgaHeader.
ImageFileType DetectImageFileType(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p == nullptr || size == 0) return IMAGEFILE_UNKNOWN;
    if (size >= 4 && Le32(p) == kDdsMagic) return IMAGEFILE_DDS;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') return IMAGEFILE_BMP;
    // Only four signature bytes are compared, but eight must be present because PngChunksFit
    // starts after the full signature.
    if (size >= 8 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') return IMAGEFILE_PNG;
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return IMAGEFILE_JPEG;
    return IMAGEFILE_TGA;
}

// out is replaced at once, so the caller's earlier image is gone even when decoding fails.
bool DecodeImageFile(const void* data, size_t size, DecodedImage& out, std::string& error)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out = DecodedImage{};
    const ImageFileType type = DetectImageFileType(data, size);
    switch (type) {
    case IMAGEFILE_UNKNOWN:
        error = "image file is empty";
        return false;
    case IMAGEFILE_DDS:
        return DecodeDds(bytes, size, out, error);
    case IMAGEFILE_BMP:
        // A refusal here is no error: true-colour and other BMP files take the stb_image route,
        // which sets the reason if it fails as well.
        if (DecodePalettisedBmp(bytes, size, out)) return true;
        return DecodeWithStb(bytes, size, type, out, error);
    default:
        return DecodeWithStb(bytes, size, type, out, error);
    }
}

}  // namespace plat
