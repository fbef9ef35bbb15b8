// The text of one GUI font: UTF-16 text laid out in a rectangle with alignment, styles, a
// continuation and a typing cursor. The GUI renderer makes these (CGUIRenderer::LoadFont).
#pragma once

#include <cstdint>

#include "shell/gui/GUITypes.h"

class CGUITextRenderer {
public:
    virtual ~CGUITextRenderer() = default;

    // The font's sprite scale in percent.
    virtual void SetScale(float percent) = 0;
    virtual void SetColour(uint32_t argb) = 0;
    virtual int GetLineHeight() const = 0;
    // Width of the text up to its end or first newline, in pixels.
    virtual int MeasureLine(const char16_t* text) = 0;
    // Lays the text out in the rectangle (alignment bits: 1 left, 2 right, 0x10 top, 0x20 bottom;
    // style bits: 1 strike-through, 2 underline, 8 fit lines to the height). With outRect nothing
    // is drawn and the rectangle the text takes is returned; continuation receives the first
    // character not laid out, or null; cursor -1 draws none. Returns the last baseline.
    virtual int PrintFormatted(const char16_t* text, const GUIRect* rect, uint32_t alignment, uint32_t style,
                               int filtered, GUIRect* outRect, int fitLines, const char16_t** continuation,
                               int cursor) = 0;
};
