/*
 * Converts single texture levels between their stored formats and rows of 32-bit ARGB words, and
 * rescales images in that working form. DecodeLevel and EncodeLevel mirror each other: the
 * compressed formats go block by block through the DXT helpers, while the plain ones go texel by
 * texel through a Layout that says where each channel's bits sit. The resizers work on tightly
 * packed texels with no row padding, and they clear the output before reading the input, so the
 * two must be different vectors. No state is kept between calls.
 */
#include "platform/image/PixelFormats.h"

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/image/Dxt.h"

#include <algorithm>

namespace plat {
namespace {

// Scales a channel of the given bit width up to 8 bits, repeating the high bits.
uint32_t Widen(uint32_t value, int bits)
{
    if (bits == 0) return 0;
    if (bits >= 8) return value & 0xFF;
    const uint32_t max = (1u << bits) - 1;
    // Adding half of max rounds to the nearest step, so 0 stays 0 and the largest value becomes
    // 255. A 5-bit 16 gives (16 * 255 + 15) / 31 = 132.
    return (value * 255 + max / 2) / max;
}

// Inverse of Widen, also rounded to nearest: 132 at 5 bits gives (132 * 31 + 127) / 255 = 16, so a
// channel that was widened comes back unchanged.
uint32_t Narrow(uint32_t value8, int bits) { return bits == 0 ? 0 : (value8 * ((1u << bits) - 1) + 127) / 255; }

// Channel widths and positions within one little-endian texel. A width of 0 means the channel is
// absent; for luminance formats the red fields describe the luminance.
struct Layout {
    int bytes;
    int aBits, aShift, rBits, rShift, gBits, gShift, bBits, bShift;
    bool luminance;
};

// P8 and the compressed formats have no layout, so callers must handle them before coming here. On
// false, l is left as it was.
bool LayoutOf(uint32_t format, Layout& l)
{
    switch (format) {
    case FMT_A8R8G8B8: l = {4, 8, 24, 8, 16, 8, 8, 8, 0, false}; return true;
    case FMT_X8R8G8B8: l = {4, 0, 0, 8, 16, 8, 8, 8, 0, false}; return true;
    case FMT_R8G8B8: l = {3, 0, 0, 8, 16, 8, 8, 8, 0, false}; return true;
    case FMT_R5G6B5: l = {2, 0, 0, 5, 11, 6, 5, 5, 0, false}; return true;
    case FMT_X1R5G5B5: l = {2, 0, 0, 5, 10, 5, 5, 5, 0, false}; return true;
    case FMT_A1R5G5B5: l = {2, 1, 15, 5, 10, 5, 5, 5, 0, false}; return true;
    case FMT_A4R4G4B4: l = {2, 4, 12, 4, 8, 4, 4, 4, 0, false}; return true;
    case FMT_X4R4G4B4: l = {2, 0, 0, 4, 8, 4, 4, 4, 0, false}; return true;
    case FMT_R3G3B2: l = {1, 0, 0, 3, 5, 3, 2, 2, 0, false}; return true;
    case FMT_A8R3G3B2: l = {2, 8, 8, 3, 5, 3, 2, 2, 0, false}; return true;
    case FMT_A8: l = {1, 8, 0, 0, 0, 0, 0, 0, 0, false}; return true;
    case FMT_L8: l = {1, 0, 0, 8, 0, 0, 0, 0, 0, true}; return true;
    case FMT_A8L8: l = {2, 8, 8, 8, 0, 0, 0, 0, 0, true}; return true;
    case FMT_A4L4: l = {1, 4, 4, 4, 0, 0, 0, 0, 0, true}; return true;
    default: return false;
    }
}

// Putting the bytes together one at a time needs no alignment and covers 3-byte texels: 10 20 30
// in hex reads as 0x302010, which makes blue the first byte of an R8G8B8 texel.
uint32_t ReadTexel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void WriteTexel(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The result sits at bit 0, ready for Widen: 0xF800 with 5 bits at shift 11 gives 31.
uint32_t Field(uint32_t texel, int bits, int shift) { return bits ? (texel >> shift) & ((1u << bits) - 1) : 0; }

}  // namespace

bool CanDecodeFormat(uint32_t format)
{
    Layout l;
    return LayoutOf(format, l) || IsCompressedFormat(format) || format == FMT_P8;
}

bool CanEncodeFormat(uint32_t format)
{
    Layout l;
    return LayoutOf(format, l) || IsCompressedFormat(format);
}

bool DecodeLevel(uint32_t format, const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                 const PaletteEntry* palette, std::vector<uint32_t>& argb)
{
    // A size of 0 is refused too. Checking the whole level here lets the loops below read without
    // further bounds tests.
    const uint64_t needed = LevelSize(format, width, height);
    if (needed == 0 || size < needed) return false;
    argb.assign(static_cast<size_t>(width) * height, 0);
    const uint32_t pitch = LevelPitch(format, width);

    if (IsCompressedFormat(format)) {
        const uint32_t blockBytes = FormatBlockBytes(format);
        // Block counts round up, so a width of 5 takes (5 + 3) / 4 = 2 blocks.
        for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                uint32_t texels[16];
                DecodeDxtBlock(format, data + by * pitch + bx * blockBytes, texels);
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // A block holds 16 texels even when the level is smaller. For a 2 x 2 level
                    // only texels 0, 1, 4 and 5 are kept, and the rest would fall outside argb.
                    if (x < width && y < height) argb[static_cast<size_t>(y) * width + x] = texels[i];
                }
            }
        }
        return true;
    }
    if (format == FMT_P8) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t index = data[static_cast<size_t>(y) * pitch + x];
                uint32_t colour;
                if (palette != nullptr) {
                    const PaletteEntry& e = palette[index];
                    // The flags byte of a palette entry serves as its alpha.
                    colour = static_cast<uint32_t>(e.flags) << 24 | static_cast<uint32_t>(e.red) << 16 |
                             static_cast<uint32_t>(e.green) << 8 | e.blue;
                } else {
                    // The multiplication copies the index into red, green and blue: 0x80 becomes
                    // 0xFF808080.
                    colour = 0xFF000000u | index * 0x010101u;
                }
                argb[static_cast<size_t>(y) * width + x] = colour;
            }
        }
        return true;
    }
    Layout l;
    if (!LayoutOf(format, l)) return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + static_cast<size_t>(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t t = ReadTexel(row + static_cast<size_t>(x) * l.bytes, l.bytes);
            // A format without alpha bits reads as opaque, not as transparent.
            const uint32_t a = l.aBits ? Widen(Field(t, l.aBits, l.aShift), l.aBits) : 255;
            uint32_t r = Widen(Field(t, l.rBits, l.rShift), l.rBits);
            uint32_t g = l.luminance ? r : Widen(Field(t, l.gBits, l.gShift), l.gBits);
            uint32_t b = l.luminance ? r : Widen(Field(t, l.bBits, l.bShift), l.bBits);
            if (format == FMT_A8) r = g = b = 0;
            argb[static_cast<size_t>(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return true;
}

// An argb vector larger than the level is accepted, a shorter one refused. P8 finds no layout and
// fails, though out has been resized by then.
bool EncodeLevel(uint32_t format, const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                 std::vector<uint8_t>& out)
{
    const uint64_t size = LevelSize(format, width, height);
    if (size == 0 || argb.size() < static_cast<size_t>(width) * height) return false;
    out.assign(static_cast<size_t>(size), 0);
    const uint32_t pitch = LevelPitch(format, width);

    if (IsCompressedFormat(format)) {
        const uint32_t blockBytes = FormatBlockBytes(format);
        for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                uint32_t texels[16];
                for (uint32_t i = 0; i < 16; ++i) {
                    // Texels outside a small level repeat its edge.
                    const uint32_t x = std::min(bx * 4 + i % 4, width - 1);
                    // The clamp keeps the padding texels close to the visible ones, so they bring
                    // no foreign colours into the block's encoding. At width 2, columns 2 and 3
                    // repeat column 1.
                    const uint32_t y = std::min(by * 4 + i / 4, height - 1);
                    texels[i] = argb[static_cast<size_t>(y) * width + x];
                }
                EncodeDxtBlock(format, texels, out.data() + by * pitch + bx * blockBytes);
            }
        }
        return true;
    }
    Layout l;
    if (!LayoutOf(format, l)) return false;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = out.data() + static_cast<size_t>(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = argb[static_cast<size_t>(y) * width + x];
            const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            uint32_t t = 0;
            if (l.aBits) t |= Narrow(a, l.aBits) << l.aShift;
            if (l.luminance) {
                // The weights add up to 256, so the shift divides by their sum and greys keep
                // their value: white gives (255 * 256 + 128) >> 8 = 255.
                const uint32_t lum = (r * 77 + g * 150 + b * 29 + 128) >> 8;
                t |= Narrow(lum, l.rBits) << l.rShift;
            } else {
                t |= Narrow(r, l.rBits) << l.rShift;
                t |= Narrow(g, l.gBits) << l.gShift;
                t |= Narrow(b, l.bBits) << l.bShift;
            }
            WriteTexel(row + static_cast<size_t>(x) * l.bytes, l.bytes, t);
        }
    }
    return true;
}

// Each channel, alpha included, is averaged on its own. With an odd side above 1 the last row or
// column is not read: a width of 5 becomes 2 and uses columns 0 to 3.
void BoxHalve(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, std::vector<uint32_t>& out,
              uint32_t& outWidth, uint32_t& outHeight)
{
    outWidth = width > 1 ? width / 2 : 1;
    outHeight = height > 1 ? height / 2 : 1;
    out.assign(static_cast<size_t>(outWidth) * outHeight, 0);
    // A side of 1 has no second texel to read, so the average then runs along the other side only.
    const uint32_t stepX = width > 1 ? 2 : 1, stepY = height > 1 ? 2 : 1;
    for (uint32_t y = 0; y < outHeight; ++y) {
        for (uint32_t x = 0; x < outWidth; ++x) {
            uint32_t sum[4] = {};
            for (uint32_t dy = 0; dy < stepY; ++dy) {
                for (uint32_t dx = 0; dx < stepX; ++dx) {
                    const uint32_t c = argb[static_cast<size_t>(y * stepY + dy) * width + x * stepX + dx];
                    for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
                }
            }
            const uint32_t n = stepX * stepY;
            uint32_t c = 0;
            // Half of n is added to round to nearest: a channel sum of 7 over 4 texels gives (7 +
            // 2) / 4 = 2.
            for (int k = 0; k < 4; ++k) c |= ((sum[k] + n / 2) / n) << (8 * k);
            out[static_cast<size_t>(y) * outWidth + x] = c;
        }
    }
}

void BoxResize(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, uint32_t newWidth,
               uint32_t newHeight, std::vector<uint32_t>& out)
{
    out.assign(static_cast<size_t>(newWidth) * newHeight, 0);
    for (uint32_t y = 0; y < newHeight; ++y) {
        uint32_t y0 = static_cast<uint32_t>(static_cast<uint64_t>(y) * height / newHeight);
        // Each range ends where the next begins, so shrinking uses every source row once: 5 rows
        // to 2 gives rows 0 to 1 and 2 to 4. The 64-bit product avoids overflow.
        uint32_t y1 = static_cast<uint32_t>((static_cast<uint64_t>(y) + 1) * height / newHeight);
        // Enlarging can leave the range empty: for 2 rows to 4, row 0 gets 0 to 0. Widening it to
        // one row also keeps n from being 0.
        if (y1 <= y0) y1 = y0 + 1;
        for (uint32_t x = 0; x < newWidth; ++x) {
            uint32_t x0 = static_cast<uint32_t>(static_cast<uint64_t>(x) * width / newWidth);
            uint32_t x1 = static_cast<uint32_t>((static_cast<uint64_t>(x) + 1) * width / newWidth);
            if (x1 <= x0) x1 = x0 + 1;
            // The sums are 64-bit because a 32-bit one could overflow at about 16.8 million texels
            // of value 255.
            uint64_t sum[4] = {};
            for (uint32_t sy = y0; sy < y1; ++sy) {
                for (uint32_t sx = x0; sx < x1; ++sx) {
                    const uint32_t c = argb[static_cast<size_t>(sy) * width + sx];
                    for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
                }
            }
            const uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k) c |= static_cast<uint32_t>((sum[k] + n / 2) / n) << (8 * k);
            out[static_cast<size_t>(y) * newWidth + x] = c;
        }
    }
}

// Indices are picked, never averaged, because a value between two indices may name an unrelated
// colour.
void PointResize(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height, uint32_t newWidth,
                 uint32_t newHeight, std::vector<uint8_t>& out)
{
    out.assign(static_cast<size_t>(newWidth) * newHeight, 0);
    for (uint32_t y = 0; y < newHeight; ++y) {
        // Rounds down to the first source row under the target row: 4 rows to 2 takes rows 0 and
        // 2, and 2 rows to 4 takes 0, 0, 1, 1.
        const uint32_t sy = static_cast<uint32_t>(static_cast<uint64_t>(y) * height / newHeight);
        for (uint32_t x = 0; x < newWidth; ++x) {
            const uint32_t sx = static_cast<uint32_t>(static_cast<uint64_t>(x) * width / newWidth);
            out[static_cast<size_t>(y) * newWidth + x] = indices[static_cast<size_t>(sy) * width + sx];
        }
    }
}

}  // namespace plat
