// Text drawn with the glyph sprites of a sprite sheet: single lines at a point, UTF-16 text laid
// out in a rectangle with word wrap, alignment, justification, underline, strike-through and a
// blinking cursor, and camera-facing text in the world. A font may carry a kerning table
// (".krn") with the advance for each pair of glyphs.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CSpriteRender;

// Rectangles in pixels; a coordinate of INT_MAX stands for the edge of the render target.
struct TextRectangle {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class CTextRender {
public:
    // Alignment flags of PrintFormatted.
    enum : uint32_t { ALIGN_LEFT = 0x1, ALIGN_RIGHT = 0x2, ALIGN_JUSTIFY = 0x3, ALIGN_TOP = 0x10, ALIGN_BOTTOM = 0x20 };
    // Style flags.
    enum : uint32_t { STYLE_STRIKE = 0x1, STYLE_UNDERLINE = 0x2, STYLE_FIT = 0x8 };
    static constexpr uint16_t kNoGlyph = 0xFFFF;
    static constexpr uint16_t kFallbackGlyph = 123;
    static constexpr int kMaxLines = 50;
    static constexpr int kPrintBufferSize = 1024;

    // The table maps the high byte of a code to 256 glyph indices for its low byte.
    CTextRender(const uint16_t* const* glyphTable, uint16_t rows, uint16_t columns);
    // The standard code-to-glyph table shared by every font.
    static const uint16_t* const* StandardGlyphTable();
    ~CTextRender();
    CTextRender(const CTextRender&) = delete;
    CTextRender& operator=(const CTextRender&) = delete;

    int SetUp(CSpriteRender* sprites, int firstCode, int endCode, int spaceFactor, int lineHeightCap);
    // 1 when the file was read and is a usable table; kerning stays off otherwise.
    int LoadKerning(const char* fileName);
    // The same from a block held in memory (copied).
    int LoadKerningFromMemory(const uint8_t* data, uint32_t size);

    uint16_t GetGlyph(uint32_t code) const;
    int IsDrawable(uint16_t glyph) const { return glyph != kNoGlyph && glyph < m_glyphCount; }
    int GetLineHeight() const { return m_lineHeight; }
    int GetAscent() const { return m_ascent; }
    int GetBottom() const { return m_bottom; }
    void SetColour(uint32_t colour);
    uint32_t GetColour() const;
    CSpriteRender* GetSprites() const { return m_sprites; }
    int HasKerning() const { return m_kerningLoaded; }
    int TextWasCut() const { return m_textCut; }
    int CursorVisible() const { return m_cursorVisible; }

    float GetAdvance(uint32_t code) const;
    float GetAdvanceA(unsigned char character) const;
    float GetKernedAdvance(uint32_t code, uint32_t next) const;
    float GetGlyphXOffset(uint16_t glyph) const;
    int MeasureLine(const char16_t* text) const;
    int GetLineGlyphHeight(const char16_t* text) const;
    int GetLineGlyphHeightA(const char* text) const;
    int GetVerticalCentre(const char16_t* text, const TextRectangle& rect) const;

    int PrintW(const char16_t* text, int x, int y);
    void PrintInWorld(const char16_t* text, const FVEC3& position, int alongHeading);
    int PrintWrapped(const char16_t* text, const TextRectangle* rect, int alignment, int filtered, int draw,
                     int glyphLimit);
    int PrintFormatted(const char16_t* text, const TextRectangle* rect, uint32_t alignment, uint32_t style,
                       int filtered, TextRectangle* outRect, int fitLineToText, const char16_t** continuation,
                       int cursorPosition);
    int PrintFormattedA(const char* text, const TextRectangle* rect, uint32_t alignment, uint32_t style,
                        int filtered, TextRectangle* outRect, int fitLineToText);

private:
    template <class Char>
    int Format(const Char* text, const TextRectangle* rect, uint32_t alignment, uint32_t style, int filtered,
               TextRectangle* outRect, int fitLineToText, const Char** continuation, int cursorPosition);
    template <class Char>
    float LayoutAdvance(const Char* at) const;
    float SpaceAdvance() const;
    // The kerning entry of a pair of glyphs; false when the table does not hold it.
    bool KerningEntry(uint16_t glyph, uint16_t nextGlyph, int& advance) const;
    TextRectangle Resolve(const TextRectangle* rect) const;
    void DrawCursor(float x, float y, bool outRect);

    CSpriteRender* m_sprites = nullptr;
    int m_firstGlyph = 0;
    int m_glyphCount = 0;
    int m_spaceFactor = 0;
    int m_lineHeightCap = 0;
    int m_lineHeight = 0;
    int m_ascent = 0;
    int m_bottom = 0;
    const uint16_t* const* m_glyphTable = nullptr;
    uint16_t m_tableRows = 0;
    uint16_t m_codeLimit = 0;
    uint16_t m_blinkPeriod = 800;
    int m_cursorVisible = 0;
    uint16_t m_kerningStride = 0;
    int8_t* m_kerningTable = nullptr;
    uint32_t m_kerningEntries = 0;
    uint8_t* m_kerningBlock = nullptr;
    int m_kerningLoaded = 0;
    int m_textCut = 0;
};
