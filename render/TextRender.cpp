/*
 * Lays out text and draws it as sprites, one per drawable character. A character code goes through
 * a two-level table to a glyph number, the sprite renderer gives that glyph's size and draws it,
 * and an optional kerning table can replace the sprite width by an advance for the pair. SetUp
 * supplies the sprite renderer and the line metrics, so it has to come before printing; the print
 * methods do nothing without a sprite renderer. PrintW and PrintInWorld walk the text without
 * wrapping, PrintFormatted and PrintFormattedA share the line breaking of Format, and PrintWrapped
 * breaks lines by rules of its own. The device and the camera come from CSpriteRender's static
 * getters.
 */
#include "render/TextRender.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "platform/gfx/ScreenText.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "render/SpriteRender.h"

namespace {

constexpr double kTextTwoPi = 6.283185307179586;

// The standard code-to-glyph table: every code maps to the fallback glyph unless listed.
struct StandardTable {
    // One row of 256 glyph numbers for each high byte of a 16-bit code, 128 KB in all. The
    // pointers lead into the rows of this same object, so a copy of it would still point at the
    // original.
    uint16_t rows[256][256];
    const uint16_t* pointers[256];

    StandardTable()
    {
        for (auto& row : rows) {
            for (uint16_t& glyph : row) glyph = CTextRender::kFallbackGlyph;
        }
        // Gives consecutive codes consecutive glyphs, both ends included. With (0x21, 0x63, 93),
        // code 0x21 gets 93, 'A' (0x41) gets 125 and 'c' (0x63) gets 159; 'd' then starts again at
        // 0. Space is in no range and so has the fallback glyph, which is why the drawing loops
        // test for a space before they draw.
        auto range = [this](uint32_t first, uint32_t last, uint16_t glyph) {
            for (uint32_t code = first; code <= last; ++code) rows[code >> 8][code & 0xFF] = glyph++;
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
        // The whole block shares one glyph, the same 134 that the first range gives to code 0x4A.
        for (uint32_t code = 0x4E00; code <= 0x4EFF; ++code) rows[code >> 8][code & 0xFF] = 134;
        // The controller-button symbols of the localised strings.
        static const uint16_t buttons[] = {
            165, 164, 162, 163, 171, 161, 173, 174, 170, 172, 168, 166, 167, 169,        // 0xFF41-0xFF4E
        };
        // Entries are matched to codes by position alone, so inserting one in the middle shifts
        // the glyphs of all that follow.
        for (uint32_t i = 0; i < sizeof buttons / sizeof buttons[0]; ++i) rows[0xFF][0x41 + i] = buttons[i];
        static const uint16_t symbols[] = {
            188, 187, 185, 186, 197, 182, 198, 175, 196, 184, 189, 193, 195, 183,        // 0xFF61-0xFF6E
            177, 179, 178, 181, 190, 192, 191, 194, 176, 180,                            // 0xFF6F-0xFF78
        };
        for (uint32_t i = 0; i < sizeof symbols / sizeof symbols[0]; ++i) rows[0xFF][0x61 + i] = symbols[i];
        for (int i = 0; i < 256; ++i) pointers[i] = rows[i];
    }
};

const StandardTable& Standard()
{
    // Built on the first call and kept until the program ends, so the pointers handed out by
    // StandardGlyphTable stay valid for every font that holds them.
    static const StandardTable table;
    return table;
}

template <class Char>
uint32_t CodeOf(Char c)
{
    // Goes through the unsigned type of the same width, so that a negative char does not
    // sign-extend: byte 0xE9 becomes 233, not 0xFFFFFFE9.
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
}

// Keeps the shader mode (and the filtering, when asked) of a draw and puts them back.
class SavedStates {
public:
    // The setters hand back the previous value, which is what the destructor restores. A negative
    // filtering leaves that state alone, both here and on the way out.
    SavedStates(int mode, int filtering)
    {
        m_device = CSpriteRender::GetDevice();
        if (!m_device) return;
        m_mode = m_device->SetShaderMode(mode);
        if (filtering >= 0) {
            m_filtering = m_device->SetBilinearFiltering(filtering);
            m_restoreFiltering = true;
        }
    }
    // Runs on every way out of the drawing scope, early returns included. It uses the device
    // remembered by the constructor, so the states go back to the one they were taken from.
    ~SavedStates()
    {
        if (!m_device) return;
        m_device->SetShaderMode(m_mode);
        if (m_restoreFiltering) m_device->SetBilinearFiltering(m_filtering);
    }
    SavedStates(const SavedStates&) = delete;
    SavedStates& operator=(const SavedStates&) = delete;

private:
    CRenderDevice* m_device = nullptr;
    int m_mode = 0;
    int m_filtering = 0;
    bool m_restoreFiltering = false;
};

}  // namespace

// The code limit is one less than the table size so that a full table fits in 16 bits: 256 * 256 -
// 1 is 65535, where 65536 would wrap to 0. GetGlyph accepts only codes below the limit, so the
// last code, 0xFFFF here, has no glyph. The blink period is in milliseconds.
CTextRender::CTextRender(const uint16_t* const* glyphTable, uint16_t rows, uint16_t columns)
    : m_glyphTable(glyphTable),
      m_tableRows(rows),
      m_codeLimit(static_cast<uint16_t>(static_cast<uint32_t>(rows) * columns - 1)),
      m_blinkPeriod(800)
{
}

const uint16_t* const* CTextRender::StandardGlyphTable() { return Standard().pointers; }

CTextRender::~CTextRender()
{
    if (m_kerningBlock) {
        MEM_OWNER("TextRender", "CTextRender::~CTextRender");
        delete[] m_kerningBlock;
    }
}

// Derives the line metrics from the sprites of the codes firstCode up to but not including
// endCode. Offsets count downwards from the drawing position: a glyph with y offset -12 and height
// 15 gives an ascent of 12 and a bottom of 3. The line height is that of the tallest single glyph,
// not ascent plus bottom. When no glyph in the range is drawable, all three stay 0.
int CTextRender::SetUp(CSpriteRender* sprites, int firstCode, int endCode, int spaceFactor, int lineHeightCap)
{
    m_sprites = sprites;
    m_spaceFactor = spaceFactor;
    m_lineHeightCap = lineHeightCap;
    m_firstGlyph = 0;
    m_glyphCount = sprites ? sprites->GetSpriteCount() : 0;
    m_lineHeight = m_ascent = m_bottom = 0;
    uint16_t glyph = kNoGlyph;
    for (int code = firstCode; code < endCode; ++code) {
        // A space keeps the glyph of the code before it.
        if (code != 32 && code < m_codeLimit) glyph = GetGlyph(static_cast<uint32_t>(code));
        if (!IsDrawable(glyph)) continue;
        const int oy = sprites->GetYOffset(glyph);
        const int h = sprites->GetHeight(glyph);
        if (oy < m_ascent) m_ascent = oy;
        if (oy + h > m_bottom) m_bottom = oy + h;
        if (h > m_lineHeight) m_lineHeight = h;
    }
    // The cap limits the line height only; ascent and bottom keep the measured values. Zero or
    // less means no cap.
    if (lineHeightCap > 0 && m_lineHeight > lineHeightCap) m_lineHeight = lineHeightCap;
    // Held as the smallest y offset, zero or negative, during the loop; turned here into a
    // positive distance.
    m_ascent = -m_ascent;
    return 1;
}

// When the file cannot be loaded, kerning is only switched off; the block of an earlier table
// stays allocated until the next load from memory or the destructor.
int CTextRender::LoadKerning(const char* fileName)
{
    char* block = nullptr;
    uint32_t length = 0;
    if (!fileName || !loadFile(fileName, &block, &length)) {
        m_kerningLoaded = 0;
        return 0;
    }
    const int result = LoadKerningFromMemory(reinterpret_cast<const uint8_t*>(block), length);
    // LoadKerningFromMemory has made its own copy, so the file buffer can go whatever the result.
    delete[] block;
    return result;
}

// The data is a little-endian 16-bit column count followed by one signed byte for each glyph pair.
// The old table is released before the new data is checked, so a refused table leaves the font
// without kerning, not with the former one.
int CTextRender::LoadKerningFromMemory(const uint8_t* data, uint32_t size)
{
    if (m_kerningBlock) {
        MEM_OWNER("TextRender", "CTextRender::LoadKerning");
        delete[] m_kerningBlock;
        m_kerningBlock = nullptr;
    }
    m_kerningTable = nullptr;
    m_kerningEntries = 0;
    m_kerningLoaded = 0;
    if (!data || size < 2) {
        DebugMessage("Kerning table too short (%u bytes)", size);
        return 0;
    }
    const uint16_t stride = static_cast<uint16_t>(data[0] | data[1] << 8);
    if (stride == 0) {
        DebugMessage("Kerning table has no columns");
        return 0;
    }
    MEM_OWNER("TextRender", "CTextRender::LoadKerning");
    m_kerningBlock = new uint8_t[size];
    // The whole input is copied, header included, and m_kerningTable points two bytes into that
    // copy. Only m_kerningBlock may be deleted.
    std::memcpy(m_kerningBlock, data, size);
    m_kerningStride = stride;
    m_kerningTable = reinterpret_cast<int8_t*>(m_kerningBlock + 2);
    m_kerningEntries = size - 2;
    m_kerningLoaded = 1;
    return 1;
}

// The high byte of the code picks the row and the low byte the entry, so 0x4E12 reads entry 0x12
// of row 0x4E. A table may leave out a row by a null pointer; its codes then have no glyph, as do
// those beyond the limit.
uint16_t CTextRender::GetGlyph(uint32_t code) const
{
    if (!m_glyphTable || code >= m_codeLimit || (code >> 8) >= m_tableRows) return kNoGlyph;
    const uint16_t* row = m_glyphTable[code >> 8];
    return row ? row[code & 0xFF] : kNoGlyph;
}

void CTextRender::SetColour(uint32_t colour)
{
    if (m_sprites) m_sprites->SetColour(colour, 0);
}

uint32_t CTextRender::GetColour() const { return m_sprites ? m_sprites->GetColour() : 0xFFFFFFFF; }

float CTextRender::SpaceAdvance() const
{
    // The space factor is a width in unscaled pixels: a factor of 6 at scale 1.5 advances 9
    // pixels. It also stands in for characters without a glyph.
    return (m_sprites ? m_sprites->GetScaleX() : 1.0f) * static_cast<float>(m_spaceFactor);
}

// Looks up the pair in a flat table with one row of m_kerningStride bytes per glyph: with 200
// columns, glyph 3 followed by glyph 5 is entry 605. The byte is the full advance from one glyph
// to the next, not a correction to the width. False leaves advance untouched and tells the caller
// to fall back on the sprite width.
bool CTextRender::KerningEntry(uint16_t glyph, uint16_t nextGlyph, int& advance) const
{
    if (!m_kerningLoaded || glyph == kNoGlyph || nextGlyph == kNoGlyph) return false;
    const uint32_t index = (static_cast<uint32_t>(m_kerningStride) * glyph + nextGlyph) & 0xFFFF;
    if (index >= m_kerningEntries) return false;
    advance = m_kerningTable[index];
    return true;
}

// The space test has to come before the drawable test, because a table may give the space code a
// real glyph whose width would otherwise be used. A glyph number that exists but cannot be drawn
// takes no room at all.
float CTextRender::GetAdvance(uint32_t code) const
{
    const uint16_t glyph = GetGlyph(code);
    if (code == 32 || glyph == kNoGlyph) return SpaceAdvance();
    if (!IsDrawable(glyph)) return 0.0f;
    return m_sprites->GetSpriteWidth(glyph);
}

float CTextRender::GetAdvanceA(unsigned char character) const
{
    // Bytes from 128 up are not looked up in the table; they count as spaces.
    if (character >= 128) return SpaceAdvance();
    return GetAdvance(character);
}

// Takes the pair advance only for codes below 256 that are followed by something other than a
// space or the end of the text; all else gets the plain advance. The scale is read from m_sprites
// without a test, as the callers Format and PrintWrapped have already made sure of it.
float CTextRender::GetKernedAdvance(uint32_t code, uint32_t next) const
{
    if (code == 32) return SpaceAdvance();
    if (m_kerningLoaded && code < 256 && next != 32 && next != 0) {
        const uint16_t glyph = GetGlyph(code);
        if (glyph == kNoGlyph) return SpaceAdvance();
        int advance = 0;
        if (KerningEntry(glyph, GetGlyph(next), advance)) return static_cast<float>(advance) * m_sprites->GetScaleX();
    }
    return GetAdvance(code);
}

float CTextRender::GetGlyphXOffset(uint16_t glyph) const
{
    // Nonzero only with a kerning table loaded. Format takes it off the pen position before
    // drawing.
    return (m_kerningLoaded && IsDrawable(glyph)) ? static_cast<float>(m_sprites->GetXOffset(glyph)) : 0.0f;
}

// Adds plain advances without kerning, up to the first newline or the end, and rounds to the
// nearest pixel: 41.5 gives 42.
int CTextRender::MeasureLine(const char16_t* text) const
{
    if (!text) return 0;
    float sum = 0.0f;
    for (; *text && *text != u'\n'; ++text) sum += GetAdvance(*text);
    return static_cast<int>(sum + 0.5f);
}

// Height of the tallest sprite in the first line, scaled by the sprite renderer and truncated to
// whole pixels. Spaces and characters without a glyph count with the space advance as their
// height, so a line of blanks does not measure 0 unless that advance is 0.
int CTextRender::GetLineGlyphHeight(const char16_t* text) const
{
    if (!text) return 0;
    float tallest = 0.0f;
    for (; *text && *text != u'\n'; ++text) {
        const uint16_t glyph = GetGlyph(*text);
        float height;
        if (*text == u' ' || glyph == kNoGlyph) {
            height = SpaceAdvance();
        } else if (IsDrawable(glyph)) {
            height = m_sprites->GetSpriteHeight(glyph);
        } else {
            continue;
        }
        if (height > tallest) tallest = height;
    }
    return static_cast<int>(tallest);
}

int CTextRender::GetLineGlyphHeightA(const char* text) const
{
    if (!text) return 0;
    float tallest = 0.0f;
    for (; *text && *text != '\n'; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        const uint16_t glyph = c >= 128 ? kNoGlyph : GetGlyph(c);
        float height;
        if (c == ' ' || glyph == kNoGlyph) {
            height = SpaceAdvance();
        } else if (IsDrawable(glyph)) {
            height = m_sprites->GetSpriteHeight(glyph);
        } else {
            continue;
        }
        if (height > tallest) tallest = height;
    }
    return static_cast<int>(tallest);
}

// Gives the distance from the top of the rectangle to the drawing position that centres the
// glyphs, treating the whole text as a single line. With glyphs reaching from -12 to 3 and a
// rectangle 45 high, the result is 12 + (45 - 3 - 12) / 2 = 27, so they cover 15 to 30.
int CTextRender::GetVerticalCentre(const char16_t* text, const TextRectangle& rect) const
{
    int lowest = 0, highest = 0;
    for (; text && *text; ++text) {
        const uint16_t glyph = GetGlyph(*text);
        if (*text == u' ' || !IsDrawable(glyph)) continue;
        const int oy = m_sprites->GetYOffset(glyph);
        if (oy + m_sprites->GetHeight(glyph) > lowest) lowest = oy + m_sprites->GetHeight(glyph);
        if (oy < highest) highest = oy;
    }
    const int ascent = -highest;
    return ascent + (rect.bottom - rect.top - lowest - ascent) / 2;
}

// Fills in a rectangle for layout. A null rectangle means the whole screen, and an edge of INT_MAX
// means the matching screen edge (0 for left and top). Without a device, or when it reports no
// size, the screen counts as 640 by 480.
TextRectangle CTextRender::Resolve(const TextRectangle* rect) const
{
    int width = 640, height = 480;
    if (CRenderDevice* device = CSpriteRender::GetDevice()) {
        if (device->GetWidth() > 0) width = device->GetWidth();
        if (device->GetHeight() > 0) height = device->GetHeight();
    }
    TextRectangle r{0, 0, width, height};
    if (!rect) return r;
    r.left = rect->left == INT_MAX ? 0 : rect->left;
    r.top = rect->top == INT_MAX ? 0 : rect->top;
    r.right = rect->right == INT_MAX ? width : rect->right;
    r.bottom = rect->bottom == INT_MAX ? height : rect->bottom;
    return r;
}

int CTextRender::PrintW(const char16_t* text, int x, int y)
{
    if (!text || !m_sprites) return 0;
    plat::RecordScreenText(text);
    const float step = m_sprites->GetScaleX() * static_cast<float>(m_lineHeight);
    // Filtering is switched on only when the sprite renderer scales; both states go back when the
    // method returns.
    SavedStates states(3, m_sprites->Scales() ? 1 : 0);
    float px = static_cast<float>(x), py = static_cast<float>(y);
    for (const char16_t* c = text; *c; ++c) {
        if (*c == u'\n') {
            px = static_cast<float>(x);
            py += step;
            continue;
        }
        const uint16_t glyph = GetGlyph(*c);
        if (*c == u' ' || !IsDrawable(glyph)) {
            px += SpaceAdvance();
            continue;
        }
        m_sprites->Draw(glyph, static_cast<int>(px), static_cast<int>(py));
        const char16_t next = c[1];
        int kerned = 0;
        if (next == 0) continue;
        if (next != u' ' && KerningEntry(glyph, GetGlyph(next), kerned)) {
            px += static_cast<float>(kerned);
        } else {
            px += m_sprites->GetSpriteWidth(glyph);
        }
    }
    return 1;
}

// Centres the text on the position by starting half its width back along the direction derived
// from the camera heading. A heading of 90 degrees gives the direction x 0, z -1, so text 40 wide
// starts at z + 20. The heading is 0 without a camera.
void CTextRender::PrintInWorld(const char16_t* text, const FVEC3& position, int alongHeading)
{
    if (!text || !m_sprites) return;
    plat::RecordScreenText(text);
    // Measured without kerning, which matches the plain sprite widths by which the loop below
    // moves.
    const float w = static_cast<float>(MeasureLine(text));
    CRenderDevice* device = CSpriteRender::GetDevice();
    if (device) device->SetBilinearFiltering(1);
    const CRenderCamera* camera = CSpriteRender::GetCamera();
    const float heading = camera ? camera->angles.y : 0.0f;
    const float a = static_cast<float>((360.0 - heading) / 360.0 * kTextTwoPi);
    const float ca = std::cos(a), sa = std::sin(a);
    FVEC3 point{position.x - 0.5f * w * ca, position.y, position.z - 0.5f * w * sa};
    auto move = [&](float distance) {
        if (alongHeading) {
            point.x += distance * ca;
            point.z += distance * sa;
        } else {
            point.x += distance;
        }
    };
    for (const char16_t* c = text; *c; ++c) {
        const uint16_t glyph = GetGlyph(*c);
        if (*c == u' ' || !IsDrawable(glyph)) {
            move(SpaceAdvance());
            continue;
        }
        m_sprites->DrawBillboard(glyph, point, 100.0f);
        move(m_sprites->GetSpriteWidth(glyph));
    }
}

// The one place where Format gets a character's width, so that breaking and drawing agree. Narrow
// text is never kerned; wide text also reads the next character, which may be the terminator.
template <class Char>
float CTextRender::LayoutAdvance(const Char* at) const
{
    if constexpr (sizeof(Char) == 1) {
        return GetAdvanceA(static_cast<unsigned char>(*at));
    } else {
        return GetKernedAdvance(*at, at[1]);
    }
}

void CTextRender::DrawCursor(float x, float y, bool outRect)
{
    const uint16_t underscore = GetGlyph('_');
    // The cursor is the font's underscore. It stays hidden in the dark half of the blink and while
    // a call only measures.
    if (m_cursorVisible && !outRect && IsDrawable(underscore)) {
        m_sprites->Draw(underscore, static_cast<int>(x), static_cast<int>(y));
    }
}

// Works in two passes: first the text is cut into at most kMaxLines lines, then each line is
// placed and drawn. With outRect set, the second pass only moves the pen and draws nothing.
// Returns the y of the last line, or 0 when nothing could be laid out.
template <class Char>
int CTextRender::Format(const Char* text, const TextRectangle* rect, uint32_t alignment, uint32_t style,
                        int filtered, TextRectangle* outRect, int fitLineToText, const Char** continuation,
                        int cursorPosition)
{
    if (!text || !m_sprites) return 0;
    const bool wide = sizeof(Char) != 1;
    float lineHeight;
    if (fitLineToText) {
        if constexpr (sizeof(Char) == 1) {
            lineHeight = static_cast<float>(GetLineGlyphHeightA(text));
        } else {
            lineHeight = static_cast<float>(GetLineGlyphHeight(text));
        }
    } else {
        lineHeight = static_cast<float>(m_lineHeight) * m_sprites->GetScaleX();
    }
    SavedStates states(filtered ? 3 : 1, -1);
    const TextRectangle r = Resolve(rect);
    const float W = static_cast<float>(r.right - r.left);
    const float H = static_cast<float>(r.bottom - r.top);
    // Gives up before any layout when even the first character is wider than the rectangle.
    if (*text && LayoutAdvance(text) > W) return 0;
    int maxLines = kMaxLines;
    if (style & STYLE_FIT) {
        // Only whole lines count: a height of 100 with lines of 30 allows 3.
        maxLines = lineHeight > 0.0f ? static_cast<int>(H / lineHeight) : 0;
        if (maxLines <= 0) return 0;
        if (maxLines > kMaxLines) maxLines = kMaxLines;
    }

    struct Line {
        // Indices into the text, with end not included.
        int start, end;
        // The ink is the width without the spaces; justified lines spread what is left of the
        // rectangle over the gaps, which is the number of spaces.
        float width, ink;
        int gaps;
    };
    Line lines[kMaxLines];
    int n = 0;
    int pos = 0;
    while (n < maxLines && text[pos]) {
        while (text[pos] == ' ') ++pos;
        const int start = pos;
        float width = 0.0f, ink = 0.0f;
        // Remembers the end of the last whole word that still fitted. With W 100 and 30 per
        // character, "ab cde" overflows at 'c' with 120; the line goes back to end 2 and width 60,
        // and the next one skips the space and starts at 'c'.
        int breakEnd = -1;
        float breakWidth = 0.0f, breakInk = 0.0f;
        int i = pos;
        bool newline = false, overflow = false;
        while (text[i]) {
            if (text[i] == '\n') {
                newline = true;
                break;
            }
            const float advance = LayoutAdvance(text + i);
            width += advance;
            if (text[i] != ' ') ink += advance;
            if (width >= W) {
                overflow = true;
                break;
            }
            ++i;
            if (text[i] == ' ' || text[i] == 0) {
                breakEnd = i;
                breakWidth = width;
                breakInk = ink;
            }
        }
        Line line{start, i, width, ink, 0};
        if (newline) {
            // Steps over the newline, so a second one directly after it makes an empty line.
            pos = i + 1;
        } else if (!overflow) {
            pos = i;
        } else if (breakEnd > start) {
            line.end = breakEnd;
            line.width = breakWidth;
            line.ink = breakInk;
            pos = breakEnd;
        } else {
            // A word longer than the line is cut where the width ran out; a line always takes
            // at least one character, so that a glyph wider than the rectangle cannot stall
            // the layout.
            if (i == start && text[i]) ++i;
            line.end = i;
            line.width = 0.0f;
            line.ink = 0.0f;
            // Summed afresh because the running width already holds the character that did not
            // fit: with W 100 and 30 per character, "abcd" stops at 120, but the line "abc" is 90
            // wide.
            for (int k = start; k < i; ++k) {
                const float advance = LayoutAdvance(text + k);
                line.width += advance;
                if (text[k] != ' ') line.ink += advance;
            }
            pos = i;
        }
        for (int k = line.start; k < line.end; ++k) {
            if (text[k] == ' ') ++line.gaps;
        }
        lines[n++] = line;
    }
    if (continuation) {
        // The continuation is null when only spaces remain, so a caller that prints page by page
        // does not get a blank last page. Otherwise it points at the first character not laid out
        // or at spaces before it, which the next call skips.
        int rest = pos;
        while (text[rest] == ' ') ++rest;
        *continuation = text[rest] ? text + pos : nullptr;
    }

    if (m_blinkPeriod) {
        const uint32_t now = g_pRealClock ? g_pRealClock->GetMilliseconds() : 0;
        // Visible in the first half of each period: with 800, a clock of 1300 gives 500, which is
        // hidden. A period of 0 leaves the flag as it was.
        m_cursorVisible = (now % m_blinkPeriod) < static_cast<uint32_t>(m_blinkPeriod / 2) ? 1 : 0;
    }
    const bool measuring = outRect != nullptr;
    // Narrow text and a negative position count as already placed, so no cursor is drawn for them.
    bool cursorPlaced = !wide || cursorPosition < 0;
    float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
    // Empty text still gets one empty line, so that x and y are set and a cursor can be shown in
    // it.
    const int shownLines = n > 0 ? n : 1;
    for (int j = 0; j < shownLines; ++j) {
        const Line line = n > 0 ? lines[j] : Line{0, 0, 0.0f, 0.0f, 0};
        // Both low bits together mean justified. The last line is left out and, through bit 1,
        // starts at the left with normal spaces.
        const bool justified = (alignment & 3) == 3 && j < n - 1;
        if (justified || (alignment & 1)) {
            x = static_cast<float>(r.left);
        } else if (alignment & 2) {
            x = static_cast<float>(r.right) - line.width;
        } else {
            x = static_cast<float>(r.left) + (W - line.width) * 0.5f;
        }
        if (alignment & ALIGN_TOP) {
            y = static_cast<float>(r.top) + static_cast<float>(j + 1) * lineHeight;
        } else if (alignment & ALIGN_BOTTOM) {
            y = static_cast<float>(r.bottom) - static_cast<float>(n - 1 - j) * lineHeight;
        } else {
            // Here y is the drawing position of the line, one line height below its top. For two
            // lines of 20 in a height of 100 from 0, the free 60 is halved and the lines stand at
            // 50 and 70.
            y = static_cast<float>(r.top) + (H - static_cast<float>(shownLines) * lineHeight) * 0.5f +
                static_cast<float>(j + 1) * lineHeight;
        }
        const float startX = x;
        float freeWidth = W - line.ink;
        int gapsLeft = line.gaps;
        for (int k = line.start; k < line.end; ++k) {
            if (text[k] == '\n') continue;
            // Tested with >= because the position may fall on a newline or on spaces skipped
            // between lines; the cursor then goes before the next character that is laid out.
            if (!cursorPlaced && k >= cursorPosition) {
                cursorPlaced = true;
                DrawCursor(x, y, measuring);
            }
            const uint32_t code = CodeOf(text[k]);
            const uint16_t glyph = (!wide && code >= 128) ? kNoGlyph : GetGlyph(code);
            if (code == ' ' || !IsDrawable(glyph)) {
                if (justified && gapsLeft > 0) {
                    // Shares the remaining width among the remaining gaps: W 100 with 70 of ink
                    // and two spaces gives 15, then 15 again.
                    const float share = freeWidth / static_cast<float>(gapsLeft);
                    x += share;
                    freeWidth -= share;
                    --gapsLeft;
                } else {
                    x += SpaceAdvance();
                }
                continue;
            }
            if (!measuring) {
                m_sprites->Draw(glyph, static_cast<int>(x - GetGlyphXOffset(glyph)), static_cast<int>(y));
            }
            x += LayoutAdvance(text + k);
        }
        if (!measuring && n > 0 && (style & (STYLE_STRIKE | STYLE_UNDERLINE))) {
            const uint32_t colour = m_sprites->GetColour();
            const int red = colour >> 16 & 0xFF, green = colour >> 8 & 0xFF, blue = colour & 0xFF;
            const int alpha = colour >> 24 & 0xFF;
            if (style & STYLE_STRIKE) {
                // Placed relative to the drawing position: with a line height of 20 the strike
                // lies 8 pixels above it, the underline 2 below. Both run from the line's start to
                // the final pen position, so they cover justified gaps too.
                CScreenEffects::DrawQuad(startX, y - 0.4f * lineHeight, x - startX, 2.0f, red, green, blue, alpha, 1,
                                         0);
            }
            if (style & STYLE_UNDERLINE) {
                CScreenEffects::DrawQuad(startX, y + 2.0f, x - startX, 2.0f, red, green, blue, alpha, 1, 0);
            }
        }
    }
    // A position beyond the last character laid out puts the cursor behind the last line.
    if (!cursorPlaced) DrawCursor(x, y, measuring);
    if (outRect) {
        outRect->left = r.left;
        outRect->top = r.top;
        outRect->right = r.right;
        outRect->bottom = static_cast<int32_t>(y);
    }
    return static_cast<int>(y);
}

int CTextRender::PrintFormatted(const char16_t* text, const TextRectangle* rect, uint32_t alignment, uint32_t style,
                                int filtered, TextRectangle* outRect, int fitLineToText,
                                const char16_t** continuation, int cursorPosition)
{
    plat::RecordScreenText(text);
    return Format(text, rect, alignment, style, filtered, outRect, fitLineToText, continuation, cursorPosition);
}

int CTextRender::PrintFormattedA(const char* text, const TextRectangle* rect, uint32_t alignment, uint32_t style,
                                 int filtered, TextRectangle* outRect, int fitLineToText)
{
    plat::RecordScreenTextA(text);
    // The character type is spelled out because it cannot be deduced from a null continuation.
    return Format<char>(text, rect, alignment, style, filtered, outRect, fitLineToText, nullptr, -1);
}

// Breaks lines at spaces and newlines, with alignment 1 centred, 2 right, 3 centred both ways and
// 4 centred vertically. With draw 0 the layout and the result are the same but nothing is drawn.
// Returns the y of the last line and sets m_textCut when text is left over or the rectangle is
// empty.
int CTextRender::PrintWrapped(const char16_t* text, const TextRectangle* rect, int alignment, int filtered, int draw,
                              int glyphLimit)
{
    if (!m_sprites) return 0;
    if (draw) plat::RecordScreenText(text);
    const bool scales = m_sprites->Scales() != 0;
    const float spaceScale = scales ? m_sprites->GetScaleX() : 1.0f;
    const float lineStep = static_cast<float>(m_lineHeight) * spaceScale;
    const float spaceStep = spaceScale * static_cast<float>(m_spaceFactor);
    CRenderDevice* device = CSpriteRender::GetDevice();
    // Stays -1 when nothing was changed, which tells the end of the method not to restore.
    const int previousFiltering = (device && scales) ? device->SetBilinearFiltering(1) : -1;
    m_textCut = 0;
    int result = 0;
    if (text) {
        SavedStates states(filtered ? 3 : 1, -1);
        const TextRectangle r = Resolve(rect);
        if (r.left >= r.right || r.top >= r.bottom) {
            m_textCut = 1;
        } else {
            const float W = static_cast<float>(r.right - r.left);
            float y = static_cast<float>(r.top);
            if (alignment == 3 || alignment == 4) y += static_cast<float>(GetVerticalCentre(text, r));
            int drawn = 0;
            const char16_t* pos = text;
            auto advanceOf = [&](const char16_t* at) {
                const char16_t next = at[1];
                if (m_kerningLoaded && *at < 256 && next != u' ' && next != 0) return GetKernedAdvance(*at, next);
                return GetAdvance(*at);
            };
            while (true) {
                while (*pos == u'\n') ++pos;
                while (*pos == u' ') ++pos;
                if (!*pos) break;
                // Width up to the last space is kept beside the running width, so that a line cut
                // there is aligned without its trailing space.
                float width = 0.0f, widthBeforeBreak = 0.0f;
                const char16_t* breakAt = nullptr;
                const char16_t* end = pos;
                bool cut = false;
                for (; *end && *end != u'\n'; ++end) {
                    if (*end == u' ') {
                        breakAt = end;
                        widthBeforeBreak = width;
                        width += spaceStep;
                    } else {
                        width += advanceOf(end);
                    }
                    if (width >= W) {
                        cut = true;
                        break;
                    }
                }
                float lineWidth = width;
                bool aligned = true;
                if (cut && breakAt) {
                    end = breakAt;
                    lineWidth = widthBeforeBreak;
                } else if (cut) {
                    while (*end && *end != u' ' && *end != u'\n') ++end;
                    // A word with no space before it on the line is not split, unlike in Format:
                    // it runs on to its end, past the right edge, and starts at the left whatever
                    // the alignment.
                    aligned = false;
                }
                float x = static_cast<float>(r.left);
                if (aligned) {
                    const int free = static_cast<int>(W - lineWidth);
                    if (alignment == 1 || alignment == 3) {
                        x = static_cast<float>(r.left + free / 2);
                    } else if (alignment == 2) {
                        x = static_cast<float>(r.right) - lineWidth;
                    }
                }
                for (const char16_t* c = pos; c < end; ++c) {
                    const uint16_t glyph = GetGlyph(*c);
                    if (*c == u' ' || !IsDrawable(glyph)) {
                        x += spaceStep;
                        continue;
                    }
                    // Characters beyond the limit still move the pen, so text revealed bit by bit
                    // keeps its line breaks and positions.
                    if (draw && drawn < glyphLimit) {
                        m_sprites->Draw(glyph, static_cast<int>(x), static_cast<int>(y));
                        ++drawn;
                    }
                    x += advanceOf(c);
                }
                pos = end;
                y += lineStep;
                // Another line is started only if it fits, give or take one scaled pixel. With a
                // step of 20, scale 1 and a bottom of 100, a line may start at 81 but not at 82.
                if (y > static_cast<float>(r.bottom) - (lineStep - spaceScale)) {
                    const char16_t* rest = pos;
                    while (*rest == u' ' || *rest == u'\n') ++rest;
                    if (*rest) m_textCut = 1;
                    break;
                }
            }
            // The loop has already stepped past the last line, so one step is taken back.
            result = static_cast<int>(y - lineStep);
        }
    }
    if (previousFiltering >= 0) device->SetBilinearFiltering(previousFiltering);
    return result;
}
