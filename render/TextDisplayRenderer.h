// The drawing calls that the text displays (terminal, world texts, screen texts and the rings)
// make. The render device with its screen effects answers the first interface, the text renderer
// of a font with its sprite renderer the second; the displays never draw any other way.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

// A rectangle in pixels, as the text renderer takes it.
struct TextRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class CTextDisplayDevice {
public:
    virtual ~CTextDisplayDevice() = default;
    virtual int32_t GetScreenWidth() const = 0;
    virtual int32_t GetScreenHeight() const = 0;
    // Each setter returns the previous value, so that a draw can put it back.
    virtual int32_t SetLighting(int32_t on) = 0;
    virtual int32_t SetShaderMode(int32_t mode) = 0;
    virtual int32_t SetBilinearFiltering(int32_t on) = 0;
    // Filled untextured quads of the screen effects.
    virtual void DrawQuad(float x, float y, float width, float height, uint32_t colour) = 0;
    virtual void DrawFramedQuad(float x, float y, float width, float height, uint32_t fill, uint32_t outline) = 0;
};

class CTextDisplayFont {
public:
    virtual ~CTextDisplayFont() = default;
    virtual int32_t GetLineHeight() const = 0;
    virtual uint32_t GetColour() const = 0;
    virtual void SetColour(uint32_t argb) = 0;
    virtual int32_t MeasureLine(const char16_t* text) const = 0;
    virtual int32_t GetLineGlyphHeight(const char16_t* text) const = 0;
    virtual void PrintW(const char16_t* text, int32_t x, int32_t y) = 0;
    // Laid out in the rectangle with the alignment and style flags of the text renderer; no out
    // rectangle, no fitting, no continuation and no cursor.
    virtual void PrintFormatted(const char16_t* text, const TextRect& rect, uint32_t alignment, uint32_t style,
                                int32_t filtered) = 0;
    virtual void PrintFormattedA(const char* text, const TextRect& rect, uint32_t alignment, uint32_t style,
                                 int32_t filtered) = 0;
    // Camera-facing text centred on a world position.
    virtual void PrintInWorld(const char16_t* text, const FVEC3& position, int32_t alongHeading) = 0;
    // The sprite renderer's scale, in percent.
    virtual float GetSpriteScale() const = 0;
    virtual void SetSpriteScale(float percent) = 0;
    virtual void SetSpriteScaleMode(int32_t mode) = 0;
};
