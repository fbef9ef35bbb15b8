/*
 * Converts between 16 ARGB texels and one compressed block. Colour and alpha are handled apart:
 * DXT1 is a single colour block of 8 bytes, while the other formats put 8 bytes of alpha before
 * it. Both directions build their palettes with the same expansion and mixing arithmetic, so the
 * encoder measures its choices against the colours the decoder will produce. The order of the two
 * stored endpoints selects the palette's mode, so the encoder settles that order before it picks
 * an index.
 */
#include "platform/image/Dxt.h"

#include "platform/gfx/GfxTypes.h"

#include <algorithm>
#include <climits>

namespace plat {
namespace {

// Repeats the top bits of a channel in its low bits, so that full range maps to full range: 31
// becomes 255, and 16 becomes 128 + 4 = 132.
uint32_t Expand565(uint16_t c)
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Adding 127 before the division rounds to the nearest step: a red of 128 gives 4095 / 255 = 16.
// The top byte of the input is ignored.
uint16_t Pack565(uint32_t rgb)
{
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return static_cast<uint16_t>((r * 31 + 127) / 255 << 11 | (g * 63 + 127) / 255 << 5 | (b * 31 + 127) / 255);
}

// Blends the three colour channels separately and leaves the top byte zero. The weights must add
// up to div, or a channel could spill into its neighbour. 255 and 0 with weights 2 and 1 over 3
// give 170.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t div)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A block whose first endpoint is not the greater has three colours and a transparent entry,
// unless fourColour forces the other mode, as it does for the formats with separate alpha.
void DecodeColourBlock(const uint8_t* block, bool fourColour, uint32_t rgb[16], bool transparent[16])
{
    const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    uint32_t palette[4];
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    bool thirdTransparent = false;
    if (fourColour || c0 > c1) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0;
        thirdTransparent = true;
    }
    for (int i = 0; i < 16; ++i) {
        // A byte holds one row, with the leftmost texel in the lowest two bits: 0xE4 reads as 0,
        // 1, 2, 3.
        const uint32_t index = (block[4 + i / 4] >> ((i % 4) * 2)) & 3;
        rgb[i] = palette[index];
        // Entry 3 has the colour value of black, so a flag is needed to tell transparent from
        // black.
        transparent[i] = thirdTransparent && index == 3;
    }
}

// With a0 above a1, six steps lie between them: 255 and 0 give 218 down to 36. Otherwise there are
// four steps, then fixed 0 and 255: 0 and 100 give 20, 40, 60, 80, 0, 255.
void AlphaPalette(uint8_t a0, uint8_t a1, uint8_t alpha[8])
{
    alpha[0] = a0;
    alpha[1] = a1;
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) alpha[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (int i = 1; i < 5; ++i) alpha[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
}

// The sixteen 3-bit indices cross byte borders (texel 2 uses bits 6 to 8), so they are read as one
// little-endian number.
uint64_t Read48(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    return bits;
}

// Squared distance over the colour channels, without alpha. Its maximum is 3 * 255 * 255 = 195075,
// well within an int.
int ColourDistance(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Endpoints are the two texel colours of the block farthest apart, then the nearest of the
// palette for every texel.
void EncodeColourBlock(const uint32_t texels[16], bool allowTransparent, uint8_t* out)
{
    bool anyTransparent = false;
    // Starting widest at -1 lets a pair of equal colours, at distance 0, still count as a pair.
    int first = -1, second = -1, widest = -1;
    for (int i = 0; i < 16; ++i) {
        if (allowTransparent && (texels[i] >> 24) < 128) {
            anyTransparent = true;
            continue;
        }
        // Covers a block with a single opaque texel, which has no partner: both endpoints become
        // its colour.
        if (first < 0) first = second = i;
        for (int j = 0; j < i; ++j) {
            if (allowTransparent && (texels[j] >> 24) < 128) continue;
            const int d = ColourDistance(texels[i] & 0xFFFFFF, texels[j] & 0xFFFFFF);
            if (d > widest) {
                widest = d;
                first = i;
                second = j;
            }
        }
    }
    // With no opaque texel both endpoints are 0, and the texels below get index 3.
    const uint32_t maxColour = first >= 0 ? texels[first] & 0xFFFFFF : 0;
    const uint32_t minColour = second >= 0 ? texels[second] & 0xFFFFFF : 0;
    uint16_t c0 = Pack565(maxColour), c1 = Pack565(minColour);
    // Four-colour blocks need c0 > c1, three-colour blocks (with transparency) c0 <= c1.
    if (anyTransparent) {
        // The endpoints may trade places freely here because the indices are chosen afterwards,
        // from the palette in its final order.
        if (c0 > c1) std::swap(c0, c1);
    } else {
        if (c0 < c1) std::swap(c0, c1);
    }
    out[0] = static_cast<uint8_t>(c0);
    out[1] = static_cast<uint8_t>(c0 >> 8);
    out[2] = static_cast<uint8_t>(c1);
    out[3] = static_cast<uint8_t>(c1 >> 8);
    uint32_t palette[4];
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    // The colour block of DXT3 and DXT5 always has four colours.
    const bool fourColour = !allowTransparent || c0 > c1;
    int usable = 4;
    if (fourColour) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0;
        // Entry 3 decodes as transparent in this mode, so opaque texels must not choose it, even
        // when they are black.
        usable = 3;
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 0;
        if (!fourColour && allowTransparent && (texels[i] >> 24) < 128) {
            index = 3;
        } else {
            int best = INT_MAX;
            for (int p = 0; p < usable; ++p) {
                const int d = ColourDistance(texels[i] & 0xFFFFFF, palette[p]);
                if (d < best) {
                    best = d;
                    index = static_cast<uint32_t>(p);
                }
            }
        }
        // Adds two bits at a time with OR, which relies on EncodeDxtBlock having cleared the
        // block.
        out[4 + i / 4] = static_cast<uint8_t>(out[4 + i / 4] | index << ((i % 4) * 2));
    }
}

// Storing the highest alpha first selects the palette with six steps between. If the alphas are
// equal the other mode applies, but entry 0 is then an exact match.
void EncodeAlphaBlock(const uint32_t texels[16], uint8_t* out)
{
    uint8_t lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        const uint8_t a = static_cast<uint8_t>(texels[i] >> 24);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    out[0] = hi;
    out[1] = lo;
    uint8_t palette[8];
    AlphaPalette(hi, lo, palette);
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        const int a = static_cast<int>(texels[i] >> 24);
        int best = INT_MAX;
        uint64_t index = 0;
        for (int p = 0; p < 8; ++p) {
            const int d = std::abs(a - palette[p]);
            if (d < best) {
                best = d;
                index = static_cast<uint64_t>(p);
            }
        }
        bits |= index << (3 * i);
    }
    for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

// Any format other than DXT1, DXT2 and DXT3 is read as interpolated alpha, so the caller must pass
// only the DXT formats.
void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t texels[16])
{
    uint32_t rgb[16];
    bool transparent[16];
    if (format == FMT_DXT1) {
        DecodeColourBlock(block, false, rgb, transparent);
        for (int i = 0; i < 16; ++i) texels[i] = transparent[i] ? 0u : (0xFF000000u | rgb[i]);
        return;
    }
    DecodeColourBlock(block + 8, true, rgb, transparent);
    if (format == FMT_DXT2 || format == FMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // The even texel is in the low half of the byte. Multiplying by 17 spreads 0 to 15
            // over 0 to 255, so 8 becomes 136.
            const uint32_t nibble = (block[i / 2] >> ((i % 2) * 4)) & 0xF;
            texels[i] = (nibble * 17) << 24 | rgb[i];
        }
        return;
    }
    uint8_t alpha[8];
    AlphaPalette(block[0], block[1], alpha);
    const uint64_t bits = Read48(block + 2);
    for (int i = 0; i < 16; ++i) {
        texels[i] = static_cast<uint32_t>(alpha[(bits >> (3 * i)) & 7]) << 24 | rgb[i];
    }
}

void EncodeDxtBlock(uint32_t format, const uint32_t texels[16], uint8_t* block)
{
    const uint32_t size = format == FMT_DXT1 ? 8 : 16;
    // The encoders below merge their indices and nibbles into the block with OR, so old contents
    // would corrupt them.
    std::fill(block, block + size, 0);
    if (format == FMT_DXT1) {
        EncodeColourBlock(texels, true, block);
        return;
    }
    EncodeColourBlock(texels, false, block + 8);
    if (format == FMT_DXT2 || format == FMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Rounds to the nearest of 16 levels: alpha 128 gives 2047 / 255 = 8, which decodes as
            // 136.
            const uint32_t nibble = ((texels[i] >> 24) * 15 + 127) / 255;
            block[i / 2] = static_cast<uint8_t>(block[i / 2] | nibble << ((i % 2) * 4));
        }
        return;
    }
    EncodeAlphaBlock(texels, block);
}

}  // namespace plat
