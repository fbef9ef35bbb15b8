/*
 * Draws one sprite per state as a resizable frame, keeping fixed margins and stretching what lies
 * between them. Load, the setters and Reset only change margins, sizes or sprites and raise
 * m_recompute; the next DrawContent then calls Recompute before it uses the texture fractions.
 * MinimumSize is shared by the size setters, GetContentSize and Recompute, so they agree on how
 * small the frame may get. States without a drawable sprite take no part in any of this.
 */
#include "shell/gui/GUIBorderCtrl.h"

#include <algorithm>

#include "Core/ByteStream.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUISpriteSet.h"
#include "shell/gui/GUISpriteSheet.h"

CGUIBorderCtrl::CGUIBorderCtrl() : CGUIPictureCtrl(BORDER_CTRL) { ResetBorderFields(); }

void CGUIBorderCtrl::ResetBorderFields() {
    for (Margins& margins : m_margins) margins = Margins{};
    m_minWidth = m_minHeight = 0.0f;
    m_lastWidth = m_lastHeight = 0.0f;
    m_recompute = 1;
}

void CGUIBorderCtrl::Reset() {
    CGUIPictureCtrl::Reset();
    ResetBorderFields();
}

// Takes the largest need over all drawable states, so a change of state never needs more room.
// With margins 8 and 8 in one state and a 40 wide sprite without side margins in another, the
// width is 40.
void CGUIBorderCtrl::MinimumSize(float& width, float& height) const {
    width = height = 0.0f;
    for (int i = 0; i < kGUIStateCount; ++i) {
        const int sprite = DrawableSprite(i);
        if (sprite < 0) continue;
        const CGUISpriteSheet* sheet = m_pictures[i].spriteSet->GetSheet();
        const Margins& margins = m_margins[i];
        const float across = margins.left + margins.right;
        const float down = margins.top + margins.bottom;
        // The sprite's own width counts only when both side margins are 0; margins of 8 and 0 give
        // 8, whatever the sprite's width.
        width = std::max(width, (margins.left == 0.0f && margins.right == 0.0f)
                                    ? static_cast<float>(sheet->GetWidth(sprite)) : across);
        height = std::max(height, (margins.top == 0.0f && margins.bottom == 0.0f)
                                      ? static_cast<float>(sheet->GetHeight(sprite)) : down);
    }
}

void CGUIBorderCtrl::Recompute() {
    for (int i = 0; i < kGUIStateCount; ++i) {
        const int sprite = DrawableSprite(i);
        if (sprite < 0) continue;
        const CGUISpriteSheet* sheet = m_pictures[i].spriteSet->GetSheet();
        // Margins are in the sprite's own units: a left margin of 8 on a 32 wide sprite gives a
        // fraction of 0.25.
        const float spriteWidth = static_cast<float>(sheet->GetWidth(sprite));
        const float spriteHeight = static_cast<float>(sheet->GetHeight(sprite));
        Margins& margins = m_margins[i];
        // An empty sprite has no parts to cut; its fractions stay 0 rather than dividing by 0.
        margins.leftFraction = spriteWidth > 0.0f ? margins.left / spriteWidth : 0.0f;
        margins.rightFraction = spriteWidth > 0.0f ? margins.right / spriteWidth : 0.0f;
        margins.topFraction = spriteHeight > 0.0f ? margins.top / spriteHeight : 0.0f;
        margins.bottomFraction = spriteHeight > 0.0f ? margins.bottom / spriteHeight : 0.0f;
    }
    MinimumSize(m_minWidth, m_minHeight);
    // The base setters are called directly, as this class's own would work out the minimum again
    // and raise m_recompute.
    if (GetWidth() < m_minWidth) CGUIBaseCtrl::SetWidth(m_minWidth);
    if (GetHeight() < m_minHeight) CGUIBaseCtrl::SetHeight(m_minHeight);
    m_recompute = 0;
}

void CGUIBorderCtrl::GetContentSize(float& width, float& height) const { MinimumSize(width, height); }

void CGUIBorderCtrl::SetWidth(float width) {
    float minWidth = 0.0f, minHeight = 0.0f;
    MinimumSize(minWidth, minHeight);
    CGUIBaseCtrl::SetWidth(std::max(width, minWidth));
    m_recompute = 1;
}

void CGUIBorderCtrl::SetHeight(float height) {
    float minWidth = 0.0f, minHeight = 0.0f;
    MinimumSize(minWidth, minHeight);
    CGUIBaseCtrl::SetHeight(std::max(height, minHeight));
    m_recompute = 1;
}

void CGUIBorderCtrl::SetStateSprite(int32_t sprite, int32_t state) {
    CGUIPictureCtrl::SetStateSprite(sprite, state);
    m_recompute = 1;
}

void CGUIBorderCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    // The last size starts at 0, but m_recompute starts at 1, so the first draw recomputes even at
    // size 0.
    if (m_recompute || width != m_lastWidth || height != m_lastHeight) {
        Recompute();
        m_lastWidth = width;
        m_lastHeight = height;
    }
    const int sprite = DrawableSprite(state);
    if (sprite < 0 || !g_pGUIRenderer) return;
    const StateData& look = m_states[state];
    const Margins& m = m_margins[state];
    CGUISpriteSheet* sheet = m_pictures[state].spriteSet->GetSheet();
    g_pGUIRenderer->SetFiltering((look.flags & GUI_STATE_FILTERED) ? 1 : 0);
    g_pGUIRenderer->SetShaderMode(3);
    sheet->SetScale(look.scaleX);
    sheet->SetColour(look.colour);

    const float l = m.leftFraction, r = 1.0f - m.rightFraction;
    const float t = m.topFraction, b = 1.0f - m.bottomFraction;
    // Four cuts per axis bound three columns and three rows. With x 100, width 200 and side
    // margins of 8 on a 32 wide sprite, xs is 100, 108, 292, 300 and us is 0, 0.25, 0.75, 1.
    const float xs[4] = {x, x + m.left, x + width - m.right, x + width};
    const float ys[4] = {y, y + m.top, y + height - m.bottom, y + height};
    const float us[4] = {0.0f, l, r, 1.0f};
    const float vs[4] = {0.0f, t, b, 1.0f};
    // The order of the parts: the corners and edges clockwise from the top left, then the centre.
    static const int kParts[9][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {1, 1}};
    for (const auto& part : kParts) {
        const int column = part[0], row = part[1];
        // Neighbouring parts truncate the same cut to the same integer, so no gap or overlap opens
        // between them.
        sheet->DrawRotated(sprite, static_cast<int>(xs[column]), static_cast<int>(ys[row]),
                           static_cast<int>(xs[column + 1]), static_cast<int>(ys[row + 1]), us[column], vs[row],
                           us[column + 1], vs[row + 1], 0.0f);
    }
}

bool CGUIBorderCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    if (!CGUIPictureCtrl::Load(reader, context)) return false;
    const uint32_t count = reader.U32();
    // The count indexes m_margins, so a larger one is refused before anything is written.
    if (reader.Failed() || count > kGUIStateCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        Margins& margins = m_margins[i];
        if (context.version >= 19) {
            margins.left = GUIClampFloat(reader.F32(), 0.0f);
            margins.right = GUIClampFloat(reader.F32(), 0.0f);
            margins.top = GUIClampFloat(reader.F32(), 0.0f);
            margins.bottom = GUIClampFloat(reader.F32(), 0.0f);
        } else {
            // Before version 19 a state stored a single margin, used here for all four sides.
            margins.left = margins.right = margins.top = margins.bottom = GUIClampFloat(reader.F32(), 0.0f);
        }
    }
    m_recompute = 1;
    return reader.Ok();
}
