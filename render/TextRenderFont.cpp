/*
 * Passes the calls of the narrow display font interface on to the CTextRender given at
 * construction. A null renderer is allowed: drawing and setters then do nothing, measurements give
 * 0, the colour is opaque white and the scale is 100 percent. The renderer is borrowed and nothing
 * here deletes it.
 */
#include "render/TextRenderFont.h"

#include "render/SpriteRender.h"
#include "render/TextRender.h"

namespace {
// Copied field by field because the two rectangle structs are unrelated types.
TextRectangle Convert(const TextRect& rect) { return TextRectangle{rect.left, rect.top, rect.right, rect.bottom}; }
}  // namespace

int32_t CTextRenderFont::GetLineHeight() const { return m_text ? m_text->GetLineHeight() : 0; }
uint32_t CTextRenderFont::GetColour() const { return m_text ? m_text->GetColour() : 0xFFFFFFFF; }

void CTextRenderFont::SetColour(uint32_t argb)
{
    if (m_text) m_text->SetColour(argb);
}

int32_t CTextRenderFont::MeasureLine(const char16_t* text) const { return m_text ? m_text->MeasureLine(text) : 0; }

int32_t CTextRenderFont::GetLineGlyphHeight(const char16_t* text) const
{
    return m_text ? m_text->GetLineGlyphHeight(text) : 0;
}

void CTextRenderFont::PrintW(const char16_t* text, int32_t x, int32_t y)
{
    if (m_text) m_text->PrintW(text, x, y);
}

void CTextRenderFont::PrintFormatted(const char16_t* text, const TextRect& rect, uint32_t alignment, uint32_t style,
                                     int32_t filtered)
{
    const TextRectangle r = Convert(rect);
    // The interface has no place for the used rectangle, the continuation pointer or the returned
    // value, so null is passed for the pointers and the result is dropped.
    if (m_text) m_text->PrintFormatted(text, &r, alignment, style, filtered, nullptr, 0, nullptr, -1);
}

void CTextRenderFont::PrintFormattedA(const char* text, const TextRect& rect, uint32_t alignment, uint32_t style,
                                      int32_t filtered)
{
    const TextRectangle r = Convert(rect);
    if (m_text) m_text->PrintFormattedA(text, &r, alignment, style, filtered, nullptr, 0);
}

void CTextRenderFont::PrintInWorld(const char16_t* text, const FVEC3& position, int32_t alongHeading)
{
    if (m_text) m_text->PrintInWorld(text, position, alongHeading);
}

float CTextRenderFont::GetSpriteScale() const
{
    // Reads the X scale alone, as a percentage: a factor of 0.5 gives 50.
    return (m_text && m_text->GetSprites()) ? m_text->GetSprites()->GetScaleX() * 100.0f : 100.0f;
}

void CTextRenderFont::SetSpriteScale(float percent)
{
    if (m_text && m_text->GetSprites()) m_text->GetSprites()->SetScale(percent);
}

void CTextRenderFont::SetSpriteScaleMode(int32_t mode)
{
    if (m_text && m_text->GetSprites()) m_text->GetSprites()->SetScaleMode(mode);
}
