/*
 * Renders 199 glyphs with FreeType and packs them into one RGBA page with a matching sprite list.
 * CodeOfGlyph says which character each glyph index shows. RasteriseFont first renders one cell
 * per index, then copies the cells into the page from left to right and top to bottom, adding one
 * sprite for each, and last turns the font's pair kerning into list entries. Sprites, advances and
 * kerns are all numbered by this glyph index, so no index may be skipped when the sprites are
 * added.
 */
#include "FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPage = 256;
// Also the stride of the kerning table, so it has to stay within the 1 to 255 that ParseSpriteList
// accepts.
constexpr int kGlyphs = 199;

// The code whose picture each glyph index of the standard table shows (0: none). Several codes
// share a glyph in the game's table; the first listed here is drawn.
std::vector<uint32_t> CodeOfGlyph()
{
    std::vector<uint32_t> code(kGlyphs, 0);
    // Gives consecutive codes consecutive glyph indices: 0x64 to 0x7E fill 0 to 26, and 0x21 to
    // 0x63 fill 93 to 159. Indices that no range reaches, such as 28 or 160, keep code 0.
    auto range = [&](uint32_t first, uint32_t last, int glyph) {
        for (uint32_t c = first; c <= last; ++c) code[static_cast<size_t>(glyph++)] = c;
    };
    range(0x21, 0x63, 93);
    range(0x64, 0x7E, 0);
    range(0xA1, 0xA1, 27);
    range(0xAA, 0xAA, 30);
    range(0xAE, 0xAE, 31);
    range(0xBA, 0xBA, 33);
    range(0xBF, 0xC6, 34);
    range(0xC8, 0xD0, 43);
    range(0xD2, 0xD6, 53);
    range(0xD8, 0xDD, 58);
    range(0xDF, 0xEF, 64);
    range(0xF1, 0xF6, 81);
    range(0xF8, 0xFD, 87);
    return code;
}

struct Cell {
    int width = 0;
    std::vector<uint8_t> alpha;  // width x cell height
};

}  // namespace

// Use list and rgba only after a true result: when the page overflows, both have already been
// reset and partly filled. Failures return through the comma operator, which sets the message and
// then yields false.
bool RasteriseFont(const std::string& fontPath, int pixelSize, const std::string& pageName, SpriteList& list,
                   std::vector<uint8_t>& rgba, std::string& error)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library)) return error = "FreeType cannot start", false;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        return error = "cannot read the font " + fontPath, false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // FreeType's metrics are in 1/64 pixel, and adding 63 before the shift rounds up: 1184 (18.5
    // pixels) gives 19. The descender is negative below the baseline, hence the sign change.
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    const int cellHeight = ascender + descender;
    const std::vector<uint32_t> codes = CodeOfGlyph();
    std::vector<Cell> cells(kGlyphs);
    std::vector<int> advances(kGlyphs, 0);
    const int boxWidth = pixelSize * 3 / 4;
    for (int g = 0; g < kGlyphs; ++g) {
        Cell& cell = cells[static_cast<size_t>(g)];
        uint32_t code = codes[static_cast<size_t>(g)];
        // Glyphs of the controller symbols are letters in a frame; unassigned ones empty frames.
        const bool symbol = g >= 161;
        // Replaces the local code only; codes keeps 0 for these glyphs, which later leaves them
        // out of the kerning. Glyph 161 shows A, and after Z at 186 the letters start again.
        if (symbol) code = 'A' + static_cast<uint32_t>(g - 161) % 26;
        if (code == 0) {
            cell.width = boxWidth;
        } else {
            // A glyph that fails to load keeps a cell of width 0 and advance 0. It still gets a
            // sprite below, so the later numbers do not shift.
            if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
            cell.width = static_cast<int>((face->glyph->advance.x + 32) >> 6);
            // Two columns on each side for the frame; the letter itself moves right by 2 to match.
            if (symbol) cell.width += 4;
        }
        cell.alpha.assign(static_cast<size_t>(cell.width * cellHeight), 0);
        if (code != 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int left = std::max(0, face->glyph->bitmap_left) + (symbol ? 2 : 0);
            // bitmap_top counts up from the baseline, so this puts the baseline of every rendered
            // glyph at the same row of its cell.
            const int top = ascender - face->glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const int x = left + static_cast<int>(column), y = top + static_cast<int>(row);
                    // Ink reaching outside the advance width or the cell height is cut off rather
                    // than written into another row.
                    if (x < 0 || x >= cell.width || y < 0 || y >= cellHeight) continue;
                    cell.alpha[static_cast<size_t>(y * cell.width + x)] =
                        bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                }
            }
        }
        if (code == 0 || symbol) {
            for (int x = 0; x < cell.width; ++x) {
                cell.alpha[static_cast<size_t>(1 * cell.width + x)] = 255;
                cell.alpha[static_cast<size_t>((cellHeight - 2) * cell.width + x)] = 255;
            }
            for (int y = 1; y < cellHeight - 1; ++y) {
                cell.alpha[static_cast<size_t>(y * cell.width)] = 255;
                cell.alpha[static_cast<size_t>(y * cell.width + cell.width - 1)] = 255;
            }
        }
        advances[static_cast<size_t>(g)] = cell.width;
    }

    list = SpriteList{};
    list.version = 2;
    list.pages.push_back(pageName);
    rgba.assign(static_cast<size_t>(kPage * kPage * 4), 0);
    // The colour is white everywhere, also where nothing is drawn, so the cells below need to
    // write only the alpha byte.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    int x = 0, y = 0;
    for (int g = 0; g < kGlyphs; ++g) {
        const Cell& cell = cells[static_cast<size_t>(g)];
        // One pixel of space between cells so that filtering never reads a neighbour.
        if (x + cell.width + 1 > kPage) {
            x = 0;
            y += cellHeight + 1;
        }
        // Reaching exactly 256 is allowed, as the last row of cells needs no gap beneath it.
        if (y + cellHeight > kPage) {
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return error = "the glyphs do not fit one 256 x 256 page at this size", false;
        }
        for (int row = 0; row < cellHeight; ++row) {
            for (int column = 0; column < cell.width; ++column) {
                rgba[static_cast<size_t>(((y + row) * kPage + x + column) * 4 + 3)] =
                    cell.alpha[static_cast<size_t>(row * cell.width + column)];
            }
        }
        ListSprite sprite;
        sprite.page = 0;
        sprite.x = x;
        sprite.y = y;
        sprite.width = cell.width;
        sprite.height = cellHeight;
        sprite.xOffset = 0;
        // Places the cell's top ascender rows above the drawing position, which thereby lies on
        // the baseline.
        sprite.yOffset = -ascender;
        list.sprites.push_back(sprite);
        x += cell.width + 1;
    }

    list.kerningStride = kGlyphs;
    list.advances = advances;
    if (FT_HAS_KERNING(face)) {
        for (int a = 0; a < kGlyphs; ++a) {
            const uint32_t ca = codes[static_cast<size_t>(a)];
            if (!ca) continue;
            const FT_UInt ia = FT_Get_Char_Index(face, ca);
            for (int b = 0; b < kGlyphs; ++b) {
                const uint32_t cb = codes[static_cast<size_t>(b)];
                if (!cb) continue;
                FT_Vector delta{};
                FT_Get_Kerning(face, ia, FT_Get_Char_Index(face, cb), FT_KERNING_DEFAULT, &delta);
                // Rounds to the nearest pixel alike for both signs: 32 gives 1 and -32 gives -1,
                // where adding 32 and shifting alone would turn -32 into 0.
                const int pixels = static_cast<int>(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
                if (pixels != 0) list.kerns.push_back({a, b, pixels});
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}
