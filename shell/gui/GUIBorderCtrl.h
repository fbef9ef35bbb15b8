// A frame cut from one sprite in nine parts: the corners keep their size, the edges stretch
// along the control and the centre fills it.
#pragma once

#include <cstdint>

#include "shell/gui/GUIPictureCtrl.h"

class CGUIBorderCtrl : public CGUIPictureCtrl {
public:
    CGUIBorderCtrl();

    void Reset() override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
    void GetContentSize(float& width, float& height) const override;
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    void SetStateSprite(int32_t sprite, int32_t state) override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;

    void SetStateMargins(int32_t state, float left, float right, float top, float bottom) {
        if (!IsValidState(state)) return;
        Margins& margins = m_margins[state];
        margins.left = left;
        margins.right = right;
        margins.top = top;
        margins.bottom = bottom;
        m_recompute = 1;
    }
    // 0 for a state that does not exist.
    float GetStateBottomMargin(int32_t state) const {
        return IsValidState(state) ? m_margins[state].bottom : 0.0f;
    }
    // Texture fractions and minimum size from the margins and sprites; also enlarges the control
    // to the minimum.
    void Recompute();

private:
    struct Margins {
        float left = 0.0f, leftFraction = 0.0f;
        float right = 0.0f, rightFraction = 0.0f;
        float top = 0.0f, topFraction = 0.0f;
        float bottom = 0.0f, bottomFraction = 0.0f;
    };
    void ResetBorderFields();
    void MinimumSize(float& width, float& height) const;

    Margins m_margins[kGUIStateCount];
    float m_minWidth = 0.0f;
    float m_minHeight = 0.0f;
    float m_lastWidth = 0.0f;
    float m_lastHeight = 0.0f;
    int32_t m_recompute = 1;
};
