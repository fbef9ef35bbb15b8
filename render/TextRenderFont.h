// Lets the text displays (terminal, world and screen texts, the message rings) draw with a real
// text renderer: their narrow font interface served by a CTextRender and its sprite sheet.
#pragma once

#include "render/TextDisplayRenderer.h"

class CTextRender;

class CTextRenderFont : public CTextDisplayFont {
public:
    explicit CTextRenderFont(CTextRender* text) : m_text(text) {}

    int32_t GetLineHeight() const override;
    uint32_t GetColour() const override;
    void SetColour(uint32_t argb) override;
    int32_t MeasureLine(const char16_t* text) const override;
    int32_t GetLineGlyphHeight(const char16_t* text) const override;
    void PrintW(const char16_t* text, int32_t x, int32_t y) override;
    void PrintFormatted(const char16_t* text, const TextRect& rect, uint32_t alignment, uint32_t style,
                        int32_t filtered) override;
    void PrintFormattedA(const char* text, const TextRect& rect, uint32_t alignment, uint32_t style,
                         int32_t filtered) override;
    void PrintInWorld(const char16_t* text, const FVEC3& position, int32_t alongHeading) override;
    float GetSpriteScale() const override;
    void SetSpriteScale(float percent) override;
    void SetSpriteScaleMode(int32_t mode) override;

private:
    CTextRender* m_text;
};
